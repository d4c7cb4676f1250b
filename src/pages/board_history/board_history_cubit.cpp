/*
 * refresh() empties the page, then starts two independent requests for the board connected at that
 * moment: the fleet's history, which fills the entries, and a comparison with the last visit,
 * which fills the differences. They may finish in either order, so each has its own busy flag and
 * drops its answer if _board has changed meanwhile. _items and the entry rows share one order,
 * which is how open() gets from a row to its item.
 */
#include "pages/board_history/board_history_cubit.h"

#include <QUrl>

#include <algorithm>

#include "model/session_filter.h"
#include "repository/board_dump.h"
#include "repository/board_repository.h"
#include "service/web_links.h"

namespace orvato {

namespace {

// Takes a number because Item is private to the cubit and cannot be named here. The cases follow
// the order of Item::Kind (session 0, report 1, dump 2), so reordering that enum would change the
// words shown.
QString kindText(int kind) {
    switch (kind) {
    case 0: return QStringLiteral("Session");
    case 1: return QStringLiteral("Report");
    default: return QStringLiteral("Settings file");
    }
}

// The date stands alone when no technician is known, without a trailing comma.
QString visitText(const QDateTime &time, const QString &technician) {
    QString text = tileDateText(time.toLocalTime());
    if (!technician.isEmpty()) text += QStringLiteral(", ") + technician;
    return text;
}

} // namespace

BoardHistoryCubit::BoardHistoryCubit(QObject *parent) : BoardHistoryCubit(*ServiceRegistry::global(), parent) {}

BoardHistoryCubit::BoardHistoryCubit(ServiceRegistry &registry, QObject *parent) : StateHolder(registry, parent) {
    // contains() comes first so that a registry without a fleet service simply gives a disabled
    // page. Asked once; refresh() goes by the stored answer.
    const bool enabled = registry.contains<FleetService>() && service<FleetService>().enabled();
    _state.update([enabled](BoardHistoryState &s) { s.enabled = enabled; });
    refresh();
}

void BoardHistoryCubit::refresh() {
    // Items and rows are emptied together, before the early returns below, so that a row cannot
    // lead open() to an item of an earlier board.
    _items.clear();
    _entries.setRows({});
    _differences.setRows({});
    if (!_state.get().enabled) {
        _state.update([](BoardHistoryState &s) {
            s.message = QStringLiteral("No fleet archive is set: FLEET_URL names the company's database.");
            s.sinceText.clear();
        });
        return;
    }
    // Taken once: the history and the compare are of the board connected now.
    _board = service<BoardRepository>().checkedBoard();
    if (!_board) {
        _state.update([](BoardHistoryState &s) {
            s.boardText.clear();
            s.message = QStringLiteral("Connect a board to see its history.");
            s.sinceText.clear();
        });
        return;
    }
    // A copy for the callbacks, which compare it with _board when they run.
    const BoardSerial board = *_board;
    _state.update([board](BoardHistoryState &s) {
        s.loading = true;
        s.boardText = QStringLiteral("Board %1").arg(board.number);
        s.message.clear();
        s.openError.clear();
    });
    launch(service<FleetService>().history(board.number), [this, board](const Result<BoardHistory> &found) {
        // _board changes only in refresh(). An answer for another board is dropped, also when the
        // later refresh found none connected, as an empty optional equals no serial.
        if (_board != board) return;
        if (found.is_err()) {
            _state.update([&](BoardHistoryState &s) {
                s.loading = false;
                s.message = QStringLiteral("The fleet could not be read: ") + found.error();
            });
            return;
        }
        const BoardHistory &history = found.value();
        for (const FleetHistoryEntry &e : history.sessions) _items.append({Item::Kind::session, e});
        for (const FleetHistoryEntry &e : history.reports) _items.append({Item::Kind::report, e});
        for (const FleetHistoryEntry &e : history.dumps) _items.append({Item::Kind::dump, e});
        // Newest first. The sort is stable, so items with the same time keep the order in which
        // they were appended: session, report, settings file.
        std::stable_sort(_items.begin(), _items.end(), [](const Item &a, const Item &b) { return a.entry.time > b.entry.time; });
        QList<QVariantList> rows;
        for (const Item &item : _items) {
            QString detail;
            if (item.kind == Item::Kind::session)
                detail = sessionTimeText(item.entry.seconds) + QStringLiteral(", %1 readings").arg(item.entry.samples);
            // The last value is "openable": false for settings files, for which open() does
            // nothing.
            rows << QVariantList{kindText(int(item.kind)), tileDateText(item.entry.time.toLocalTime()), item.entry.technician, detail,
                                 item.kind != Item::Kind::dump};
        }
        _entries.setRows(rows);
        _state.update([&](BoardHistoryState &s) {
            s.loading = false;
            // Without a board name from the fleet, the plain "Board" and number set by refresh()
            // stay.
            if (!history.board.isEmpty()) s.boardText = QStringLiteral("Board %1 (%2)").arg(history.serial).arg(history.board);
            if (_items.isEmpty()) s.message = QStringLiteral("The fleet holds nothing of this board yet.");
        });
    });
    compareWithLastVisit(board);
}

namespace {

// plan has a meaning only when visit is set; otherwise it keeps its default.
struct Comparison {
    std::optional<FleetVisit> visit; // none: the fleet holds no settings of this board
    DumpLoadPlan plan;
};

// The serial is taken by value, so the coroutine holds its own copy while suspended; the registry
// is a reference and must outlive the task.
QCoro::Task<Result<Comparison>> compareWithVisit(ServiceRegistry &registry, BoardSerial board) {
    using R = Result<Comparison>;
    auto asking = registry.get<FleetService>().lastVisit(board.number);
    Result<std::optional<FleetVisit>> visit = co_await std::move(asking);
    // Starts in lower case because the caller puts "The settings could not be compared: " before
    // it.
    if (visit.is_err()) co_return R::err(QStringLiteral("the fleet could not be read: ") + visit.error());
    Comparison out;
    out.visit = std::move(visit.value());
    // No earlier visit is a result, not an error, and ends here before any comparison with the
    // board.
    if (!out.visit) co_return R::ok(std::move(out));
    // A log of its own: the dump page's status line is not this page's.
    DumpLog log;
    // log and out are locals of the coroutine, so both stay alive while the comparison is awaited.
    auto comparing = compareDumpWithBoard(registry, out.visit->dump, log, board);
    Result<DumpLoadPlan> plan = co_await std::move(comparing);
    if (plan.is_err()) co_return R::err(plan.error());
    out.plan = std::move(plan.value());
    co_return R::ok(std::move(out));
}

} // namespace

void BoardHistoryCubit::compareWithLastVisit(BoardSerial board) {
    _state.update([](BoardHistoryState &s) {
        s.comparing = true;
        s.sinceText = QStringLiteral("Comparing the board's settings with its last visit…");
    });
    launch(compareWithVisit(registry(), board), [this, board](const Result<Comparison> &compared) {
        if (_board != board) return;
        QString text;
        QList<QVariantList> rows;
        if (compared.is_err()) {
            // The error case is tested first, since value() may be read only after it.
            text = QStringLiteral("The settings could not be compared: ") + compared.error();
        } else if (!compared.value().visit) {
            text = QStringLiteral("The fleet holds no report or settings file of this board.");
        } else {
            const Comparison &c = compared.value();
            const qsizetype n = c.plan.changes.size();
            const QString since = visitText(c.visit->time, c.visit->technician);
            // By count: 0 gives "No setting differs since …", 1 gives "1 setting differs since …",
            // 3 gives "3 settings differ since …".
            text = n == 0   ? QStringLiteral("No setting differs since %1.").arg(since)
                   : n == 1 ? QStringLiteral("1 setting differs since %1.").arg(since)
                            : QStringLiteral("%1 settings differ since %2.").arg(n).arg(since);
            // The board's value goes before the file's, matching the roles boardValue and
            // fileValue.
            for (const DumpChange &d : c.plan.changes) rows << QVariantList{d.address, d.description, d.boardText(), d.fileText()};
        }
        // Also set after a failure, with no rows, so the table agrees with the text published
        // next.
        _differences.setRows(rows);
        _state.update([&](BoardHistoryState &s) {
            s.comparing = false;
            s.sinceText = text;
        });
    });
}

void BoardHistoryCubit::open(int row) {
    // A row outside the list, as after a refresh has emptied it, is ignored.
    if (row < 0 || row >= _items.size()) return;
    const Item item = _items[row];
    // Cleared before each attempt, so an error shown belongs to the latest item opened.
    _state.update([](BoardHistoryState &s) { s.openError.clear(); });
    if (item.kind == Item::Kind::session) {
        launch(service<FleetService>().fetchSession(item.entry.id), [this](const Result<QString> &path) {
            if (path.is_err()) _state.update([&](BoardHistoryState &s) { s.openError = QStringLiteral("The session could not be fetched: ") + path.error(); });
            else emit sessionFetched(path.value());
        });
    } else if (item.kind == Item::Kind::report) {
        launch(service<FleetService>().fetchReport(item.entry.id), [this](const Result<QString> &path) {
            // The fetched report is a local path, turned into a file URL for the launcher. If no
            // program takes it, the message includes the path, so the user can still find the
            // file.
            if (path.is_err()) _state.update([&](BoardHistoryState &s) { s.openError = QStringLiteral("The report could not be fetched: ") + path.error(); });
            else if (!service<UrlLauncher>().launch(QUrl::fromLocalFile(path.value())))
                _state.update([&](BoardHistoryState &s) { s.openError = QStringLiteral("No program opened the report: ") + path.value(); });
        });
    }
}

} // namespace orvato
