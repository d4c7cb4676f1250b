// A PostgreSQL 15 cluster of the test's own, in a temporary folder: it listens
// on 127.0.0.1 at a free port (and on a socket in that folder, where the
// fixture itself connects as the superuser with trust), and is removed with
// the fixture. Run as root, the server runs as nobody, which owns the folder:
// PostgreSQL refuses root. With a password, connections over TCP must give it
// (scram-sha-256); without, they are trusted. Tests run it without fsync;
// benchmarks ask for a durable one, as a company's server is.
#pragma once

#include "fleet/pg_connection.h"
#include "support/other_user.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace orvato::testing {

inline const QString kPostgresBin = QStringLiteral("/usr/lib/postgresql/15/bin");

// A TCP port of 127.0.0.1 nothing listens on right now.
inline quint16 freeLocalPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0) port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

class PostgresCluster {
public:
    static inline const QString kSuperuser = QStringLiteral("orvato_admin");

    explicit PostgresCluster(QString password = {}, bool durable = false) : _password(std::move(password)), _durable(durable) {
        _dir.setAutoRemove(true);
        if (!_dir.isValid()) {
            _failure = QStringLiteral("no temporary folder");
            return;
        }
        _asNobody = ::geteuid() == 0;
        if (_asNobody && ::chown(QFile::encodeName(_dir.path()).constData(), 65534, 65534) != 0) {
            _failure = QStringLiteral("cannot hand the folder to nobody");
            return;
        }
        QStringList init{kPostgresBin + QStringLiteral("/initdb"), QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), kSuperuser,
                         QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync"),
                         QStringLiteral("--auth-local=trust")};
        if (_password.isEmpty()) {
            init << QStringLiteral("--auth-host=trust");
        } else {
            // A file nobody can read, removed once read.
            const QString pwfile = _dir.filePath(QStringLiteral("pw"));
            QFile f(pwfile);
            if (!f.open(QIODevice::WriteOnly) || f.write(_password.toUtf8() + '\n') < 0) {
                _failure = QStringLiteral("cannot write the password file");
                return;
            }
            f.close();
            if (_asNobody && ::chown(QFile::encodeName(pwfile).constData(), 65534, 65534) != 0) return;
            init << QStringLiteral("--auth-host=scram-sha-256") << QStringLiteral("--pwfile=") + pwfile;
        }
        const QString made = run(init);
        QFile::remove(_dir.filePath(QStringLiteral("pw")));
        if (!made.isEmpty()) {
            _failure = QStringLiteral("initdb failed: ") + made;
            return;
        }
        _port = freeLocalPort();
        if (!start()) return;
    }

    ~PostgresCluster() {
        if (_up) run({kPostgresBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), QStringLiteral("immediate"),
                      QStringLiteral("-w"), QStringLiteral("stop")});
    }

    bool isUp() const { return _up; }
    QString failure() const { return _failure; }
    quint16 port() const { return _port; }
    QString folder() const { return _dir.path(); }

    // A libpq URI of database over 127.0.0.1; no password in it, ever.
    QString url(const QString &database, const QString &user = kSuperuser) const {
        return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3?sslmode=disable").arg(user).arg(_port).arg(database);
    }

    // The fixture's own way in: the socket in the folder, trusted.
    Result<std::unique_ptr<PgConnection>> admin(const QString &database = QStringLiteral("postgres")) const {
        return PgConnection::open(QStringLiteral("host=%1 port=%2 user=%3 dbname=%4").arg(_dir.path()).arg(_port).arg(kSuperuser, database));
    }

    // A new empty database; its name.
    QString createDatabase() {
        static std::atomic<int> next{0};
        const QString name = QStringLiteral("fleet_%1_%2").arg(::getpid()).arg(++next);
        auto db = admin();
        if (db.is_err()) return QString();
        if (db.value()->exec(("CREATE DATABASE " + name).toUtf8().constData()).is_err()) return QString();
        return name;
    }

    // The server killed as by a power cut (immediate), or shut down cleanly.
    bool stop(bool immediately = true) {
        const QString out = run({kPostgresBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                                 immediately ? QStringLiteral("immediate") : QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
        if (out.isEmpty()) _up = false;
        return out.isEmpty();
    }

    bool start() {
        const QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c max_connections=60%3")
                                    .arg(_port)
                                    .arg(_dir.path())
                                    .arg(_durable ? QString() : QStringLiteral(" -c fsync=off -c full_page_writes=off"));
        const QString out = run({kPostgresBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataDir(), QStringLiteral("-l"),
                                 _dir.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("-t"),
                                 QStringLiteral("60"), QStringLiteral("start")});
        if (!out.isEmpty()) {
            _failure = QStringLiteral("the server did not start: ") + out;
            return false;
        }
        _up = true;
        return true;
    }

private:
    QString dataDir() const { return _dir.filePath(QStringLiteral("data")); }

    // Empty on success, else what the program said.
    QString run(const QStringList &command) const {
        QProcess p;
        p.setWorkingDirectory(_dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &key : env.keys())
            if (key.startsWith(QLatin1String("PG"))) env.remove(key);
        p.setProcessEnvironment(env);
        if (_asNobody)
            p.start(kSetpriv, asNobody(command));
        else
            p.start(command.first(), command.mid(1));
        if (!p.waitForFinished(120000)) return QStringLiteral("timed out");
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString::fromLocal8Bit(p.readAll()).trimmed() + QStringLiteral(" ");
        return QString();
    }

    QString _password;
    bool _durable = false;
    QTemporaryDir _dir{QDir::tempPath() + QStringLiteral("/orvato-pg-XXXXXX")};
    bool _asNobody = false;
    bool _up = false;
    quint16 _port = 0;
    QString _failure;
};

} // namespace orvato::testing
