#include "pages/save_sequence.h"

#include "utils/clock.h"
#include "utils/logging.h"

#include <QPointer>

namespace orvato {

QCoro::Task<Expected<Unit, QString>> runInOrder(QList<SaveStep> steps) {
    for (const SaveStep &step : steps) {
        auto running = step();
        const auto result = co_await std::move(running);
        if (!result.isSuccess()) co_return result;
    }
    co_return Unit{};
}

namespace {

QCoro::Task<void> pauseFor(Clock &clock, std::chrono::milliseconds pause) { co_await clock.sleep(pause); }

// The steps, and their failure logged, whether or not owner still lives.
QCoro::Task<Expected<Unit, QString>> runWatched(QPointer<QObject> owner, QList<SaveStep> steps, std::function<void(const QString &)> failedWhenGone) {
    auto chain = runInOrder(std::move(steps));
    const Expected<Unit, QString> result = co_await std::move(chain);
    if (!result.isSuccess()) {
        logError(lcUi, result.error());
        if (!owner && failedWhenGone) failedWhenGone(result.error());
    }
    co_return result;
}

} // namespace

void runSaveSequence(QObject *owner, Clock &clock, QList<SaveStep> steps, std::function<void(SaveButtonState, bool)> show,
                     std::chrono::milliseconds pause, std::function<void(const QString &)> failedWhenGone) {
    show(SaveButtonState::LOADING, false);
    auto chain = runWatched(QPointer<QObject>(owner), std::move(steps), std::move(failedWhenGone));
    QCoro::connect(std::move(chain), owner, [owner, &clock, show = std::move(show), pause](const Expected<Unit, QString> &result) {
        const bool ok = result.isSuccess();
        show(ok ? SaveButtonState::DONE : SaveButtonState::ERROR, false);
        auto waiting = pauseFor(clock, pause);
        QCoro::connect(std::move(waiting), owner, [show, ok] { show(SaveButtonState::READY, ok); });
    });
}

} // namespace orvato
