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

} // namespace

void runSaveSequence(QObject *owner, Clock &clock, QList<SaveStep> steps, std::function<void(SaveButtonState, bool)> show,
                     std::chrono::milliseconds pause) {
    show(SaveButtonState::LOADING, false);
    auto chain = runInOrder(std::move(steps));
    QCoro::connect(std::move(chain), owner, [owner, &clock, show = std::move(show), pause](const Expected<Unit, QString> &result) {
        const bool ok = result.isSuccess();
        if (!ok) logError(lcUi, result.error());
        show(ok ? SaveButtonState::DONE : SaveButtonState::ERROR, false);
        auto waiting = pauseFor(clock, pause);
        QCoro::connect(std::move(waiting), owner, [show, ok] { show(SaveButtonState::READY, ok); });
    });
}

} // namespace orvato
