// One libpq connection to the fleet and the few ways we talk over it: a
// statement with its values as parameters, a transaction, a COPY in and out.
// Errors come back as one line of text. Used by one thread at a time (the
// fleet's worker, a command-line run, a benchmark's thread).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "functional_programming_utils/result.h"

struct pg_conn;
struct pg_result;

namespace orvato {

// A statement's rows, as text (or bytes for a binary column asked as such).
class PgRows {
public:
    PgRows() = default;
    explicit PgRows(pg_result *result);
    int count() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    qint64 number(int row, int column) const;

private:
    std::shared_ptr<pg_result> _result;
};

// One parameter: null, text, or bytes sent as binary (bytea).
struct PgParam {
    std::optional<QByteArray> value;
    bool binary = false;
    static PgParam text(const QString &t) { return {t.toUtf8(), false}; }
    static PgParam bytes(const QByteArray &b) { return {b, true}; }
    static PgParam number(qint64 n) { return {QByteArray::number(n), false}; }
    static PgParam null() { return {std::nullopt, false}; }
};

class PgConnection {
public:
    // Connects with url (checked by checkFleetUrl) and our defaults: a 10 s
    // connect timeout and TCP keepalives, so a dead host or a dropped line
    // ends in an error instead of a hang.
    static Result<std::unique_ptr<PgConnection>> open(const QString &url);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    Result<PgRows> exec(const char *sql, const std::vector<PgParam> &params = {}, bool binaryResult = false);
    // Several statements of our own text, no values in them (the schema's steps).
    Result<Unit> script(const char *sql);
    // Runs work between BEGIN and COMMIT; any error rolls it back.
    Result<Unit> transaction(const std::function<Result<Unit>()> &work);
    // COPY ... FROM STDIN: fill is handed a sink and returns false after a failed send.
    Result<Unit> copyIn(const char *sql, const std::function<bool(const std::function<bool(const char *, qsizetype)> &)> &fill);
    // COPY ... TO STDOUT: each line (without its end) handed to line; its text
    // takes no parameters, so it holds only values we wrote.
    Result<Unit> copyOut(const QByteArray &sql, const std::function<void(const char *, qsizetype)> &line);
    // Whether the server is still there (false once the link broke).
    bool isAlive() const;

private:
    explicit PgConnection(pg_conn *conn) : _conn(conn) {}
    QString lastError() const;
    pg_conn *_conn;
};

// libpq's message made one line: its first line, trimmed.
QString pgOneLine(const char *message);

} // namespace orvato
