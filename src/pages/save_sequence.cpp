/*
 * Runs a save as two linked parts. runWatched() checks the gate, runs the steps and reports
 * failures without depending on the owner, while the callbacks that move the button are tied to
 * the owner and stop with it. The same gate is asked before the steps and again after a failure.
 */
#include "pages/save_sequence.h"

#include "pages/error_reports.h"
#include "repository/board_repository.h"
#include "utils/clock.h"
#include "utils/logging.h"

#include <QPointer>

namespace orvato {

QCoro::Task<Expected<Unit, QString>> runInOrder(QList<SaveStep> steps, BoardSerial board) {
    for (const SaveStep &step : steps) {
        // A step is not even started until the one before it has succeeded, so a failure leaves
        // the later settings unwritten.
        auto running = step(board);
        const auto result = co_await std::move(running);
        if (!result.isSuccess()) co_return result;
    }
    // An empty list of steps counts as a success.
    co_return Unit{};
}

namespace {

QCoro::Task<void> pauseFor(Clock &clock, std::chrono::milliseconds pause) { co_await clock.sleep(pause); }

// The steps, and their failure logged, whether or not owner still lives. A
// failure the gate explains (the board away, another board) always reaches
// the technician: it is not the board's answer the button's ERROR stands for.
QCoro::Task<Expected<Unit, QString>> runWatched(QPointer<QObject> owner, QPointer<BoardRepository> repository, std::optional<BoardSerial> readFrom,
                                               QList<SaveStep> steps, std::function<void(const QString &)> failedWhenGone) {
    Expected<Unit, QString> result = Unit{};
    if (!readFrom) {
        result = Expected<Unit, QString>(std::unexpect, QStringLiteral("These values were not read from a board. Nothing was written."));
    } else if (const auto refused = repository ? repository->refusal(readFrom, true) : std::nullopt) {
        result = Expected<Unit, QString>(std::unexpect, refused->message());
    } else {
        auto chain = runInOrder(std::move(steps), *readFrom);
        result = co_await std::move(chain);
    }
    if (!result.isSuccess()) {
        logError(lcUi, result.error());
        // Asked again because the board may have gone away while the steps ran, which turns a
        // plain write error into one the gate explains.
        const bool gateRefuses = !readFrom || (repository && repository->refusal(readFrom, true));
        if (gateRefuses) ErrorReports::instance().report(result.error());
        else if (!owner && failedWhenGone) failedWhenGone(result.error());
    }
    co_return result;
}

} // namespace

void runSaveSequence(QObject *owner, Clock &clock, BoardRepository &repository, std::optional<BoardSerial> readFrom, QList<SaveStep> steps,
                     std::function<void(SaveButtonState, bool)> show, std::chrono::milliseconds pause, std::function<void(const QString &)> failedWhenGone) {
    // Shown before the chain starts, so the button already reads LOADING if the gate refuses at
    // once.
    show(SaveButtonState::LOADING, false);
    auto chain = runWatched(QPointer<QObject>(owner), QPointer<BoardRepository>(&repository), readFrom, std::move(steps), std::move(failedWhenGone));
    // The clock is captured by reference and must outlive the run.
    QCoro::connect(std::move(chain), owner, [owner, &clock, show = std::move(show), pause](const Expected<Unit, QString> &result) {
        const bool ok = result.isSuccess();
        show(ok ? SaveButtonState::DONE : SaveButtonState::ERROR, false);
        auto waiting = pauseFor(clock, pause);
        // Tied to the owner again, so a view closed during the pause gets no READY. Only this call
        // passes ok as saved.
        QCoro::connect(std::move(waiting), owner, [show, ok] { show(SaveButtonState::READY, ok); });
    });
}

} // namespace orvato
