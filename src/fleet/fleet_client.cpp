/*
 * Stores local sessions, reports and settings files in a PostgreSQL archive over one connection
 * and reads them back. A push checks the schema once, asks which ids are held, then stores the
 * rest one by one: a session as a row plus a COPY stream of its samples, a document as a single
 * row. Ids are unique in their table, so sending an item twice stores it once. The client
 * remembers the checked schema and the months already made, which saves repeated queries. A broken
 * link ends a push, while an item's own error only skips that item.
 */
#include "fleet/fleet_client.h"

#include <QDate>
#include <QJsonDocument>
#include <QTimeZone>

#include <charconv>
#include <cmath>

#include "fleet/fleet_schema.h"
#include "utils/files.h"

namespace orvato {

namespace {

// Howard Hinnant's days-to-civil: the UTC date of a day count since 1970-01-01.
void civilFromDays(qint64 z, qint64 &y, unsigned &m, unsigned &d) {
    // 719468 days lead from 0000-03-01 to 1970-01-01. Counting years from March puts the leap day
    // last, so the month lengths need no leap case. Day 0 gives era 4, doe 135080, yoe 369, doy
    // 306 and mp 10, hence 1 January; the final step turns 1969 into 1970, as January and February
    // belong to the March year before.
    z += 719468;
    // Integer division truncates toward zero, so a negative z is lowered first to round down; doe
    // then stays within 0 to 146096.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// v must be below 100, or the tens digit runs past '9'. No terminator is written; the returned
// pointer is where the next field starts.
char *twoDigits(char *p, unsigned v) {
    *p++ = char('0' + v / 10);
    *p++ = char('0' + v % 10);
    return p;
}

// The first day of the month of ms, as ms since the epoch (UTC).
qint64 monthStartMs(qint64 ms) {
    const QDate date = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).date();
    return QDateTime(QDate(date.year(), date.month(), 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
}

// to_chars gives the shortest text that reads back as the same double, whatever the locale, and
// fits well within 32 characters. NaN and the infinities are spelled the way PostgreSQL reads
// them.
char *writeValue(char *p, double v) {
    if (std::isnan(v)) return std::copy_n("NaN", 3, p);
    if (std::isinf(v)) return v > 0 ? std::copy_n("Infinity", 8, p) : std::copy_n("-Infinity", 9, p);
    return std::to_chars(p, p + 32, v).ptr;
}

QDateTime utcOfMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

// For documents only: a session would come out as settingsFile, but push sends sessions down the
// other path.
const char *kindName(FleetItemKind kind) { return kind == FleetItemKind::report ? "report" : "settingsFile"; }

PgParam serialParam(const std::optional<quint32> &serial) { return serial ? PgParam::number(*serial) : PgParam::null(); }

// Ms since the epoch of a timestamptz column, exactly.
#define FLEET_MS(column) "(extract(epoch from " column ") * 1000)::bigint"

} // namespace

// The caller provides the room; the text has no terminator and ends at the returned pointer.
char *writeCopyTime(char *p, qint64 ms) {
    qint64 days = ms / 86400000;
    qint64 rest = ms % 86400000;
    // Before 1970 the remainder is negative, so a day is borrowed: -1 ms becomes day -1 with
    // 86399999 ms left, written as 1969-12-31 23:59:59.999+00.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    qint64 y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(days, y, m, d);
    p = std::to_chars(p, p + 8, y).ptr;
    *p++ = '-';
    p = twoDigits(p, m);
    *p++ = '-';
    p = twoDigits(p, d);
    *p++ = ' ';
    const unsigned secs = unsigned(rest / 1000), millis = unsigned(rest % 1000);
    p = twoDigits(p, secs / 3600);
    *p++ = ':';
    p = twoDigits(p, secs / 60 % 60);
    *p++ = ':';
    p = twoDigits(p, secs % 60);
    *p++ = '.';
    *p++ = char('0' + millis / 100);
    p = twoDigits(p, millis % 100);
    return std::copy_n("+00", 3, p);
}

Result<std::unique_ptr<FleetClient>> FleetClient::connect(const QString &url) {
    auto db = PgConnection::open(url);
    if (db.is_err()) return Result<std::unique_ptr<FleetClient>>::err(db.error());
    return Result<std::unique_ptr<FleetClient>>::ok(std::unique_ptr<FleetClient>(new FleetClient(std::move(db.value()))));
}

// A successful migration counts as the schema check, so a later push on this client does not
// repeat it.
Result<int> FleetClient::init() {
    auto version = migrateFleet(*_db);
    if (version.is_ok()) _schemaChecked = true;
    return version;
}

Result<QSet<QString>> FleetClient::held(const QStringList &ids) {
    QSet<QString> found;
    // One array parameter: the ids are our hex digests, joined by commas.
    const PgParam list = PgParam::text(QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}'));
    // An empty list becomes {} and matches nothing. The set takes up any id that both tables
    // return.
    auto rows = _db->exec("SELECT id FROM sessions WHERE id = ANY($1::text[]) UNION ALL SELECT id FROM documents WHERE id = ANY($1::text[])", {list});
    if (rows.is_err()) return Result<QSet<QString>>::err(rows.error());
    for (int r = 0; r < rows.value().count(); ++r) found.insert(rows.value().text(r, 0));
    return Result<QSet<QString>>::ok(found);
}

Result<Unit> FleetClient::ensureMonths(const QSet<qint64> &monthStartsMs) {
    for (const qint64 month : monthStartsMs) {
        // A month is noted only after its statement succeeded, so one that failed is asked for
        // again by the next session that needs it.
        if (_monthsMade.contains(month)) continue;
        auto made = _db->exec("SELECT fleet_samples_month($1::date)", {PgParam::text(utcOfMs(month).date().toString(Qt::ISODate))});
        if (made.is_err()) return Result<Unit>::err(made.error());
        _monthsMade.insert(month);
    }
    return Result<Unit>::ok(Unit{});
}

// Reads and parses the file before touching the database, so a damaged file costs no transaction.
// True means stored now, false that the row was there already.
Result<bool> FleetClient::pushSession(const FleetItem &item, const FleetProgress &progress) {
    auto text = readFile(item.path);
    if (text.is_err()) return Result<bool>::err(text.error());
    std::optional<Session> session;
    try {
        session.emplace(Session::fromJson(text.value()));
    } catch (const std::exception &e) {
        return Result<bool>::err(QString::fromUtf8(e.what()));
    }
    text = Result<QByteArray>::ok(QByteArray()); // the samples are held once
    QSet<qint64> months;
    // Both ends begin at the session's own time, so a session without samples still yields one
    // month and a valid range.
    qint64 first = session->timeMillis(), last = session->timeMillis();
    QStringList addresses;
    for (const auto &[address, list] : session->samples()) {
        addresses << QString::number(address);
        for (const Sample &s : list) {
            first = std::min(first, s.time);
            last = std::max(last, s.time);
        }
    }
    // Takes in every month between the ends, even one without samples: 31 January to 1 March gives
    // January, February and March. Starting from the first of the month keeps addMonths from
    // clamping the day.
    for (qint64 month = monthStartMs(first); month <= last; month = QDateTime::fromMSecsSinceEpoch(month, Qt::UTC).addMonths(1).toMSecsSinceEpoch())
        months.insert(month);
    // Outside the item's transaction: a month made stays made, and the
    // partition's lock is never held while samples are sent.
    if (auto made = ensureMonths(months); made.is_err()) return Result<bool>::err(made.error());

    bool inserted = false;
    auto done = _db->transaction([&]() -> Result<Unit> {
        // On a conflict DO NOTHING returns no row, which is how a session stored earlier is told
        // from a new one. The row and its samples share this transaction, so a session number is
        // not left with half its samples.
        auto row = _db->exec("INSERT INTO sessions (id, serial, board_name, start_time, seconds, sample_count, addresses, technician, program_version) "
                             "VALUES ($1, $2, $3, to_timestamp($4::bigint / 1000.0), $5, $6, $7::integer[], $8, $9) "
                             "ON CONFLICT (id) DO NOTHING RETURNING session_no",
                             {PgParam::text(item.id), serialParam(item.serial),
                              session->boardName() ? PgParam::text(*session->boardName()) : PgParam::null(),
                              PgParam::number(session->timeMillis()), PgParam::number(session->durationSecs()),
                              PgParam::number(session->sampleCount()), PgParam::text(QLatin1Char('{') + addresses.join(QLatin1Char(',')) + QLatin1Char('}')),
                              PgParam::text(item.technician), PgParam::text(item.programVersion)});
        if (row.is_err()) return Result<Unit>::err(row.error());
        // Another push stored it first: its samples are there with it.
        if (row.value().count() == 0) return Result<Unit>::ok(Unit{});
        inserted = true;
        // The session number and serial are the same on each line, so they are formatted once. \N
        // is how COPY's text format writes a null.
        const QByteArray prefix = QByteArray::number(row.value().number(0, 0)) + '\t' + (item.serial ? QByteArray::number(*item.serial) : QByteArrayLiteral("\\N")) + '\t';
        return _db->copyIn("COPY samples (session_no, serial, address, time, value) FROM STDIN", [&](const auto &send) {
            constexpr qsizetype kChunk = 1 << 20;
            QByteArray chunk;
            // The spare 256 bytes hold the line that crosses the limit: the prefix takes at most
            // 32 bytes and the rest is below 160, so the buffer need not grow.
            chunk.reserve(kChunk + 256);
            qint64 sent = 0;
            char line[160];
            for (const auto &[address, list] : session->samples()) {
                // The address stays at the front of the buffer for the whole list; each sample
                // overwrites only what follows addressEnd.
                char *addressEnd = std::to_chars(line, line + 16, address).ptr;
                *addressEnd++ = '\t';
                for (const Sample &s : list) {
                    char *p = writeCopyTime(addressEnd, s.time);
                    *p++ = '\t';
                    p = writeValue(p, s.value);
                    *p++ = '\n';
                    chunk.append(prefix);
                    chunk.append(line, p - line);
                    if (chunk.size() >= kChunk) {
                        // False from send ends the copy; sent grows only after a chunk was
                        // accepted, so progress does not run ahead.
                        if (!send(chunk.constData(), chunk.size())) return false;
                        sent += chunk.size();
                        chunk.clear();
                        if (progress) progress(item, sent);
                    }
                }
            }
            // The last partial chunk. Progress is told once more even when nothing is left, so a
            // session without samples still reports 0. The bytes counted are COPY text, not the
            // size of the file.
            if (!chunk.isEmpty() && !send(chunk.constData(), chunk.size())) return false;
            sent += chunk.size();
            if (progress) progress(item, sent);
            return true;
        });
    });
    if (done.is_err()) return Result<bool>::err(done.error());
    return Result<bool>::ok(inserted);
}

Result<bool> FleetClient::pushDocument(const FleetItem &item) {
    auto content = readFile(item.path);
    if (content.is_err()) return Result<bool>::err(content.error());
    // One statement: its own transaction.
    auto row = _db->exec("INSERT INTO documents (id, kind, serial, board_type, technician, program_version, time, file_name, content, facts, dump) "
                         "VALUES ($1, $2, $3, $4, $5, $6, $7::timestamptz, $8, $9, $10::jsonb, $11) ON CONFLICT (id) DO NOTHING RETURNING 1",
                         {PgParam::text(item.id), PgParam::text(QLatin1String(kindName(item.kind))), serialParam(item.serial), PgParam::text(item.boardType),
                          PgParam::text(item.technician), PgParam::text(item.programVersion), PgParam::text(item.time.toUTC().toString(Qt::ISODateWithMs)),
                          PgParam::text(fleetItemName(item)), PgParam::bytes(content.value()),
                          PgParam::text(QString::fromUtf8(QJsonDocument(item.facts).toJson(QJsonDocument::Compact))), PgParam::text(item.dump)});
    if (row.is_err()) return Result<bool>::err(row.error());
    // RETURNING gives one row for a new document and none when the id was there already.
    return Result<bool>::ok(row.value().count() == 1);
}

Result<FleetPushReport> FleetClient::push(const QList<FleetItem> &items, FleetLedger *ledger, const FleetProgress &progress) {
    using R = Result<FleetPushReport>;
    // Checked once per client, before any item is sent; a failure here is an error of the whole
    // push and leaves the ledger untouched.
    if (!_schemaChecked) {
        if (auto ready = requireFleetSchema(*_db); ready.is_err()) return R::err(ready.error());
        _schemaChecked = true;
    }
    QStringList ids;
    for (const FleetItem &item : items) ids << item.id;
    // One query for all ids, so files the fleet already holds are not read again.
    auto there = held(ids);
    if (there.is_err()) return R::err(there.error());
    FleetPushReport report;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const FleetItem &item = items[i];
        if (there.value().contains(item.id)) {
            ++report.alreadyThere;
            if (ledger) ledger->setInFleet(item.id);
            continue;
        }
        auto stored = item.kind == FleetItemKind::session ? pushSession(item, progress) : pushDocument(item);
        if (stored.is_ok()) {
            // False can still come back here, when another client stored the item after the query
            // above or the list holds the same id twice; both count as already there.
            ++(stored.value() ? report.pushed : report.alreadyThere);
            if (ledger) ledger->setInFleet(item.id);
            continue;
        }
        // With the link gone, the remaining items would fail as well. notTried includes the one
        // that just failed: with 5 items and a break at i = 2 it is 3.
        if (!_db->isAlive()) {
            report.lost = stored.error();
            report.notTried = int(items.size() - i);
            break;
        }
        // The link still works, so the fault lies with this item; it is not marked in the ledger
        // and the loop goes on. The result is therefore ok even with failures, and callers look at
        // complete().
        report.failed << fleetItemName(item) + QStringLiteral(": ") + stored.error();
    }
    return R::ok(report);
}

Result<BoardHistory> FleetClient::history(quint32 serial) {
    using R = Result<BoardHistory>;
    BoardHistory h;
    h.serial = serial;
    auto sessions = _db->exec("SELECT id, " FLEET_MS("start_time") ", seconds, sample_count, technician FROM sessions "
                              "WHERE serial = $1 ORDER BY start_time DESC, id",
                              {PgParam::number(serial)});
    if (sessions.is_err()) return R::err(sessions.error());
    for (int r = 0; r < sessions.value().count(); ++r) {
        const PgRows &rows = sessions.value();
        h.sessions << FleetHistoryEntry{rows.text(r, 0), utcOfMs(rows.number(r, 1)), rows.text(r, 4), rows.number(r, 2), rows.number(r, 3)};
    }
    auto documents = _db->exec("SELECT id, kind, " FLEET_MS("time") ", technician, board_type FROM documents WHERE serial = $1 ORDER BY time DESC, id",
                               {PgParam::number(serial)});
    if (documents.is_err()) return R::err(documents.error());
    for (int r = 0; r < documents.value().count(); ++r) {
        const PgRows &rows = documents.value();
        FleetHistoryEntry entry{rows.text(r, 0), utcOfMs(rows.number(r, 2)), rows.text(r, 3)};
        (rows.text(r, 1) == QLatin1String("report") ? h.reports : h.dumps) << entry;
        // Documents come newest first, so this keeps the board type of the latest one that names
        // any. It stays empty if none does.
        if (h.board.isEmpty()) h.board = rows.text(r, 4);
    }
    return R::ok(h);
}

Result<Session> FleetClient::fetchSession(const QString &id) {
    using R = Result<Session>;
    auto row = _db->exec("SELECT session_no, " FLEET_MS("start_time") ", board_name, seconds, array_to_string(addresses, ','), serial FROM sessions WHERE id = $1",
                         {PgParam::text(id)});
    if (row.is_err()) return R::err(row.error());
    if (row.value().count() == 0) return R::err(QStringLiteral("the fleet holds no session %1").arg(id));
    const PgRows &r = row.value();
    Session::SampleLists lists;
    // Maps an address to its place in lists, which keeps the order stored with the session. An
    // address without samples keeps its empty list.
    QHash<int, qsizetype> listOf;
    for (const QString &a : r.text(0, 4).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        listOf.insert(a.toInt(), lists.size());
        lists.append(std::make_pair(a.toInt(), QList<Sample>{}));
    }
    // Numbers of our own reading, not the user's: safe in a statement that takes no parameters.
    const QByteArray board = r.isNull(0, 5) ? QByteArrayLiteral("serial IS NULL") : "serial = " + QByteArray::number(r.number(0, 5));
    const QByteArray sql = "COPY (SELECT address, " FLEET_MS("time") ", value FROM samples WHERE " + board +
                           " AND session_no = " + QByteArray::number(r.number(0, 0)) + " ORDER BY address, time) TO STDOUT";
    // The row callback returns nothing and so cannot stop the copy; it notes the trouble here, and
    // the whole session is refused afterwards rather than returned with gaps.
    QString bad;
    auto copied = _db->copyOut(sql, [&](const char *data, qsizetype size) {
        const std::string_view line(data, size_t(size));
        const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        int address = 0;
        qint64 ms = 0;
        // ok guards each later step: the fields are cut only when both tabs were found. A line
        // whose address is not among the session's addresses is refused as well.
        bool ok = t1 != line.npos && t2 != line.npos;
        ok = ok && std::from_chars(line.data(), line.data() + t1, address).ec == std::errc();
        ok = ok && std::from_chars(line.data() + t1 + 1, line.data() + t2, ms).ec == std::errc();
        const double value = ok ? parseNumberText(line.substr(t2 + 1), ok) : 0;
        const auto list = listOf.find(address);
        if (!ok || list == listOf.end()) {
            bad = QStringLiteral("a sample of the fleet could not be read");
            return;
        }
        // Rows arrive ordered by address and time, so appending leaves each list in time order.
        lists[*list].second.append(Sample{value, ms});
    });
    if (copied.is_err()) return R::err(copied.error());
    if (!bad.isEmpty()) return R::err(bad);
    return R::ok(Session::withSamples(r.number(0, 1), r.isNull(0, 2) ? std::nullopt : std::optional<QString>(r.text(0, 2)), r.number(0, 3), std::move(lists)));
}

Result<FleetDocument> FleetClient::fetchDocument(const QString &id) {
    using R = Result<FleetDocument>;
    auto row = _db->exec("SELECT file_name, content FROM documents WHERE id = $1", {PgParam::text(id)}, true);
    if (row.is_err()) return R::err(row.error());
    if (row.value().count() == 0) return R::err(QStringLiteral("the fleet holds no report or settings file %1").arg(id));
    // Both columns are taken as bytes, so the name is decoded from UTF-8 here while the content
    // stays as stored.
    return R::ok(FleetDocument{QString::fromUtf8(row.value().bytes(0, 0)), row.value().bytes(0, 1)});
}

Result<std::optional<FleetVisit>> FleetClient::lastVisit(quint32 serial) {
    using R = Result<std::optional<FleetVisit>>;
    // Documents with an empty or null dump are passed over. A board without a visit gives ok with
    // no value, which differs from a failed query.
    auto row = _db->exec("SELECT " FLEET_MS("time") ", technician, dump FROM documents WHERE serial = $1 AND dump <> '' ORDER BY time DESC, id LIMIT 1",
                         {PgParam::number(serial)});
    if (row.is_err()) return R::err(row.error());
    if (row.value().count() == 0) return R::ok(std::nullopt);
    return R::ok(FleetVisit{utcOfMs(row.value().number(0, 0)), row.value().text(0, 1), row.value().text(0, 2)});
}

Result<FleetPushReport> pushLocalArchive(const QString &url, const FleetProgress &progress) {
    FleetLedger ledger = FleetLedger::load();
    // Listed before connecting, so the hashing done is kept in the ledger even when the fleet is
    // out of reach.
    const QList<FleetItem> items = localFleetItems(ledger, storageFolder());
    auto client = FleetClient::connect(url);
    if (client.is_err()) {
        (void)ledger.save(); // the identities worked out stay known
        return Result<FleetPushReport>::err(client.error());
    }
    // The ledger is saved whatever the outcome, so items stored before a failure stay marked. A
    // failed save does not change the report.
    auto report = client.value()->push(items, &ledger, progress);
    (void)ledger.save();
    return report;
}

} // namespace orvato
