// record, sessions, export: recording a session, and the recorded sessions on disk.
#include "command.h"

#include "model/session_filter.h"
#include "repository/board_repository.h"
#include "repository/connection_manager.h"
#include "repository/current_session_repository.h"
#include "repository/file_repository.h"
#include "repository/session_repository.h"
#include "utils/clock.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <coroutine>

namespace orvato::cli {

namespace {

// How a recording's wait ended.
enum class RecordingEnd {
    ranItsTime,
    linkLost,    // before a session began: nothing to keep
    sessionLost, // the session ended with its link (the manager's lastLoss says how)
};

// Completes after span, or as soon as the session ends with its link. A link
// being tried again is waited for: the session may yet go on.
QCoro::Task<RecordingEnd> recordingEndWithin(ServiceRegistry &registry, std::chrono::milliseconds span) {
    auto &repository = registry.get<BoardRepository>();
    auto &manager = registry.get<ConnectionManager>();
    auto &recorder = registry.get<CurrentSessionRepository>();
    if (!repository.isHardwareConnected()) co_return RecordingEnd::linkLost;
    struct Wait {
        std::optional<RecordingEnd> end;
        std::coroutine_handle<> waiter;
    };
    // The awaiter may be copied: it only points at the state.
    struct Awaiter {
        Wait *wait;
        bool await_ready() const noexcept { return wait->end.has_value(); }
        void await_suspend(std::coroutine_handle<> h) const noexcept { wait->waiter = h; }
        RecordingEnd await_resume() const noexcept { return *wait->end; }
    };
    auto wait = std::make_shared<Wait>();
    // Resumed from the event loop, never from inside the engine's own signal.
    auto finish = [wait](RecordingEnd end) {
        if (wait->end) return;
        wait->end = end;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [wait] {
                if (auto h = std::exchange(wait->waiter, nullptr)) h.resume();
            },
            Qt::QueuedConnection);
    };
    QObject scope; // ends the watch and the timer with this frame
    QObject::connect(&manager, &ConnectionManager::sessionLost, &scope, [finish] { finish(RecordingEnd::sessionLost); });
    QObject::connect(&repository, &BoardRepository::hardwareConnectedChanged, &scope, [finish, &manager, &recorder](bool connected) {
        if (!connected && !manager.isReconnecting() && !recorder.isActiveSession()) finish(RecordingEnd::linkLost);
    });
    registry.get<Clock>().schedule(span.count(), &scope, [finish] { finish(RecordingEnd::ranItsTime); });
    co_return co_await Awaiter{wait.get()};
}

std::optional<QString> secondsMissing(const Options &o) {
    if (o.seconds == 0) return QStringLiteral("record needs --seconds N");
    return std::nullopt;
}

// record: the recorder opens the link itself, so the session starts with it.
QCoro::Task<int> recordSession(Context &c) {
    ServiceRegistry &registry = *c.registry;
    auto &manager = registry.get<ConnectionManager>();
    if (c.options.reconnect) manager.setReconnectSeconds(*c.options.reconnect);
    auto connecting = manager.connect(c.options.type);
    const auto connected = co_await std::move(connecting);
    if (connected.isError()) co_return failure(connected.error());
    auto &clock = registry.get<Clock>();
    const qint64 startMs = clock.monotonicMs();
    auto waiting = recordingEndWithin(registry, std::chrono::seconds(c.options.seconds));
    const RecordingEnd end = co_await std::move(waiting);
    const qint64 elapsedSecs = (clock.monotonicMs() - startMs) / 1000;
    auto &recorder = registry.get<CurrentSessionRepository>();
    const bool recorded = recorder.isActiveSession() || end == RecordingEnd::sessionLost;
    // The time ran out while the link was still being tried again: the last
    // of the session is a gap, not a recording that reached its end.
    const bool endedAway = end == RecordingEnd::ranItsTime && manager.isReconnecting();
    // Stops the recorder (and a link still being tried again), which finishes
    // the session file, and closes the link.
    auto closing = manager.disconnect();
    co_await std::move(closing);
    if (!recorded) co_return failure(QStringLiteral("No session was recorded: the board type or serial number could not be read"));
    auto *store = dynamic_cast<SessionRepository *>(&registry.get<SessionStore>());
    if (store) store->waitForWrites();
    const Session &session = *registry.get<SessionProvider>().session();
    const QString path = SessionRepository::sessionPath(session);
    const QString writeFailure = store ? store->firstWriteFailure() : QString();
    // The store keeps no session of fewer than 2 samples in every list.
    if (!QFileInfo::exists(path)) {
        if (!writeFailure.isEmpty()) co_return failure(QStringLiteral("No session file was written: ") + writeFailure);
        const bool none = std::all_of(session.samples().begin(), session.samples().end(), [](const auto &list) { return list.second.isEmpty(); });
        co_return failure(none ? QStringLiteral("No session file was written: no measurement could be read from the board")
                               : QStringLiteral("No session file was written: too few measurements were read to keep a session"));
    }
    out(path);
    int status = 0;
    if (!writeFailure.isEmpty()) status = failure(QStringLiteral("The session file may lack samples: ") + writeFailure);
    if (endedAway)
        status = failure(QStringLiteral("Connection lost, and the board had not come back when the %1 s of the recording ran out; the session recorded until then is saved")
                             .arg(c.options.seconds));
    if (end == RecordingEnd::sessionLost) {
        const SessionLoss &loss = manager.lastLoss();
        const QString saved = QStringLiteral("; the session recorded until then is saved");
        switch (loss.why) {
        case SessionLoss::otherBoard:
            status = failure(QStringLiteral("Connection lost, and another board (serial number %1) answered when the link came back").arg(loss.otherSerialNumber) + saved);
            break;
        case SessionLoss::timedOut:
            status = failure(QStringLiteral("Connection lost, and the board did not come back within %1 s").arg(manager.reconnectSeconds()) + saved);
            break;
        case SessionLoss::lost:
        case SessionLoss::stopped:
            status = failure(QStringLiteral("Connection lost after %1 s").arg(elapsedSecs) + saved);
            break;
        }
    }
    co_return status;
}

// The archive page's filter from --board, --from and --to.
Result<SessionFilter> sessionFilter(const Options &o) {
    SessionFilter filter;
    if (o.board) filter.boardName = *o.board;
    // From first, then to: a --to before --from is held at the start bound.
    const std::pair<const std::optional<QString> *, FilterDatePicker> bounds[] = {{&o.from, FilterDatePicker::start}, {&o.to, FilterDatePicker::end}};
    for (const auto &[text, picker] : bounds) {
        if (!*text) continue;
        const auto day = dayStart(**text);
        if (!day) return Result<SessionFilter>::err(QStringLiteral("\"%1\" is not a date YYYY-MM-DD").arg(**text));
        filter.setBound(picker, *day);
    }
    return Result<SessionFilter>::ok(filter);
}

std::optional<QString> checkSessions(const Options &o) {
    if (!o.positional.isEmpty()) return QStringLiteral("sessions takes no argument ") + o.positional.first();
    return sessionFilter(o).errorMessage();
}

// sessions: the archive list as the archive page filters it, one tab-separated line a session.
QCoro::Task<int> listSessions(Context &c) {
    const SessionFilter filter = sessionFilter(c.options).value();
    const auto listed = SessionRepository::listAllSortedNow();
    if (listed.is_err()) co_return failure(listed.error());
    QByteArray lines;
    for (const SessionSummary &s : filter.apply(listed.value()))
        lines += (s.time().toLocalTime().toString(Qt::ISODate) + QLatin1Char('\t') + s.boardName.value_or(QString()) + QLatin1Char('\t') +
                  QString::number(s.durationSecs) + QLatin1Char('\t') + s.path + QLatin1Char('\n'))
                     .toUtf8();
    co_return writeStdout(lines) ? 0 : failure(QStringLiteral("cannot write to standard output"));
}

std::optional<QString> checkExport(const Options &o) {
    if (o.positional.size() != 1) return QStringLiteral("export needs one session file");
    return std::nullopt;
}

// export: one session file (its journal folded in) as CSV, to standard output or --out.
QCoro::Task<int> exportSession(Context &c) {
    const Options &o = c.options;
    const QString &path = o.positional.first();
    const auto session = SessionRepository::loadFile(path);
    if (session.is_err()) co_return failure(QStringLiteral("cannot export %1: %2").arg(path, session.error()));
    const auto csv = session.value().toCsv();
    if (csv.is_err()) co_return failure(QStringLiteral("CSV of %1 failed: %2").arg(path, csv.error()));
    const QByteArray bytes = csv.value().toUtf8();
    if (!o.outPath) co_return writeStdout(bytes) ? 0 : failure(QStringLiteral("cannot write to standard output"));
    const auto written = FileRepository::writeAtomically(*o.outPath, bytes);
    co_return written.is_err() ? failure(QStringLiteral("cannot write %1: %2").arg(*o.outPath, written.error())) : 0;
}

constexpr Command kCommands[] = {
    {.name = "record",
     .check = [](const Options &o) { return firstError({csvMisplaced(o), secondsMissing(o), dryRunMisplaced(o)}); },
     .needs = Needs::startUp,
     .run = recordSession},
    {.name = "sessions", .check = checkSessions, .needs = Needs::files, .run = listSessions},
    {.name = "export", .check = checkExport, .needs = Needs::files, .run = exportSession},
};

} // namespace

std::span<const Command> sessionCommands() { return kCommands; }

} // namespace orvato::cli
