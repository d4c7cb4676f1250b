/*
 * Wraps libpq so that callers see Result values and one-line errors instead of raw handles and
 * status codes. A connection leaves open() only once its session settings are in place. Statements
 * then go through exec, script or the two COPY calls, and transaction brackets any of them on the
 * same connection. Each libpq result is either cleared here or handed to PgRows, which owns it
 * from then on.
 */
#include "fleet/pg_connection.h"

#include <libpq-fe.h>

namespace orvato {

QString pgOneLine(const char *message) {
    const QString text = QString::fromUtf8(message ? message : "").trimmed();
    // A server error may add DETAIL or HINT lines, which are dropped. The first line keeps the
    // "permission denied" that migrateFleet looks for.
    const QString line = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    return line.isEmpty() ? QStringLiteral("the fleet's server gave no reason") : line;
}

// Takes over the result: copies of PgRows share it, and the last one gone clears it.
PgRows::PgRows(pg_result *result) : _result(result, PQclear) {}
int PgRows::count() const { return _result ? PQntuples(_result.get()) : 0; }
bool PgRows::isNull(int row, int column) const { return PQgetisnull(_result.get(), row, column); }
QString PgRows::text(int row, int column) const { return QString::fromUtf8(PQgetvalue(_result.get(), row, column), PQgetlength(_result.get(), row, column)); }
QByteArray PgRows::bytes(int row, int column) const { return QByteArray(PQgetvalue(_result.get(), row, column), PQgetlength(_result.get(), row, column)); }
// Parses decimal text, so it suits only results not asked for as binary. An SQL NULL reads as 0;
// isNull tells the two apart.
qint64 PgRows::number(int row, int column) const { return QByteArray(PQgetvalue(_result.get(), row, column)).toLongLong(); }

Result<std::unique_ptr<PgConnection>> PgConnection::open(const QString &url) {
    using R = Result<std::unique_ptr<PgConnection>>;
    const QByteArray dbname = url.toUtf8();
    // Ours first: what the url says itself overrides them.
    const char *keywords[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
                              "application_name", "dbname", nullptr};
    const char *values[] = {"10", "1", "30", "10", "3", "orvato", dbname.constData(), nullptr};
    // The final 1 makes libpq expand dbname as a whole connection string. A connect_timeout=3 in
    // the url thus replaces the 10 listed before it.
    pg_conn *conn = PQconnectdbParams(keywords, values, 1);
    if (!conn) return R::err(QStringLiteral("out of memory for the fleet's connection"));
    // A failed attempt still returns an object, which owns the message: read it first, then finish
    // it.
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString why = pgOneLine(PQerrorMessage(conn));
        PQfinish(conn);
        return R::err(why);
    }
    // Times and numbers as we write and read them, whatever the role's defaults.
    pg_result *set = PQexec(conn, "SET TIME ZONE 'UTC'; SET extra_float_digits = 3");
    // PQexec stops at the first failing statement and returns the last result, so one check covers
    // both SETs.
    const bool setOk = PQresultStatus(set) == PGRES_COMMAND_OK;
    PQclear(set);
    if (!setOk) {
        const QString why = pgOneLine(PQerrorMessage(conn));
        PQfinish(conn);
        return R::err(why);
    }
    return R::ok(std::unique_ptr<PgConnection>(new PgConnection(conn)));
}

PgConnection::~PgConnection() { PQfinish(_conn); }

QString PgConnection::lastError() const { return pgOneLine(PQerrorMessage(_conn)); }

bool PgConnection::isAlive() const { return PQstatus(_conn) == CONNECTION_OK; }

// params[0] is $1, and so on; a param without value is sent as SQL NULL. The pointers collected
// here borrow from params, which outlives the call. libpq accepts only one statement this way,
// hence script() for several.
Result<PgRows> PgConnection::exec(const char *sql, const std::vector<PgParam> &params, bool binaryResult) {
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    for (const PgParam &p : params) {
        values.push_back(p.value ? p.value->constData() : nullptr);
        lengths.push_back(p.value ? int(p.value->size()) : 0);
        formats.push_back(p.binary ? 1 : 0);
    }
    pg_result *result = PQexecParams(_conn, sql, int(params.size()), nullptr, values.data(), lengths.data(), formats.data(), binaryResult ? 1 : 0);
    const auto status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // A null result counts as a fatal error, and its reason is then found only on the
        // connection.
        const QString why = result && *PQresultErrorMessage(result) ? pgOneLine(PQresultErrorMessage(result)) : lastError();
        PQclear(result);
        return Result<PgRows>::err(why);
    }
    return Result<PgRows>::ok(PgRows(result));
}

// Must end in a statement that returns no rows, since a final SELECT would be reported as an
// error.
Result<Unit> PgConnection::script(const char *sql) {
    pg_result *result = PQexec(_conn, sql);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    const QString why = ok ? QString() : (result && *PQresultErrorMessage(result) ? pgOneLine(PQresultErrorMessage(result)) : lastError());
    PQclear(result);
    return ok ? Result<Unit>::ok(Unit{}) : Result<Unit>::err(why);
}

// Only work's result chooses between COMMIT and ROLLBACK, so work must pass on its statements'
// errors. Calls cannot be nested: an inner COMMIT would end the outer transaction.
Result<Unit> PgConnection::transaction(const std::function<Result<Unit>()> &work) {
    if (auto begun = exec("BEGIN"); begun.is_err()) return Result<Unit>::err(begun.error());
    Result<Unit> done = work();
    if (done.is_ok()) {
        if (auto committed = exec("COMMIT"); committed.is_err()) return Result<Unit>::err(committed.error());
        return done;
    }
    // A broken link has rolled the transaction back already.
    if (isAlive()) (void)exec("ROLLBACK");
    return done;
}

Result<Unit> PgConnection::copyIn(const char *sql, const std::function<bool(const std::function<bool(const char *, qsizetype)> &)> &fill) {
    pg_result *start = PQexec(_conn, sql);
    const bool started = PQresultStatus(start) == PGRES_COPY_IN;
    const QString startError = started ? QString() : pgOneLine(PQresultErrorMessage(start));
    PQclear(start);
    if (!started) return Result<Unit>::err(startError);
    const bool filled = fill([this](const char *data, qsizetype size) { return PQputCopyData(_conn, data, int(size)) == 1; });
    // Ending with a message makes the server fail the COPY, so a partly sent batch leaves no rows.
    const bool ended = PQputCopyEnd(_conn, filled ? nullptr : "the samples could not all be sent") == 1;
    QString why;
    // Results must be read until null, or the connection stays busy and refuses the next command.
    while (pg_result *r = PQgetResult(_conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && why.isEmpty()) why = pgOneLine(PQresultErrorMessage(r));
        PQclear(r);
    }
    if (why.isEmpty() && (!filled || !ended)) why = lastError();
    return why.isEmpty() ? Result<Unit>::ok(Unit{}) : Result<Unit>::err(why);
}

// Lines are handed over as they arrive, so on an error the caller may already hold some of them.
Result<Unit> PgConnection::copyOut(const QByteArray &sql, const std::function<void(const char *, qsizetype)> &line) {
    pg_result *start = PQexec(_conn, sql.constData());
    const bool started = PQresultStatus(start) == PGRES_COPY_OUT;
    const QString startError = started ? QString() : pgOneLine(PQresultErrorMessage(start));
    PQclear(start);
    if (!started) return Result<Unit>::err(startError);
    char *buffer = nullptr;
    int size = 0;
    while ((size = PQgetCopyData(_conn, &buffer, 0)) > 0) {
        qsizetype n = size;
        // "7\t1.5\n" arrives as 6 bytes and is passed on as 5. The buffer is freed right after, so
        // line must copy what it keeps.
        if (n > 0 && buffer[n - 1] == '\n') --n;
        line(buffer, n);
        PQfreemem(buffer);
    }
    // -1 ends the data normally, -2 is a failure.
    QString why = size == -2 ? lastError() : QString();
    while (pg_result *r = PQgetResult(_conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && why.isEmpty()) why = pgOneLine(PQresultErrorMessage(r));
        PQclear(r);
    }
    return why.isEmpty() ? Result<Unit>::ok(Unit{}) : Result<Unit>::err(why);
}

} // namespace orvato
