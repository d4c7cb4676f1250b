// Runs a program as an ordinary user for the tests of what such a user meets:
// a serial port of the dialout group, a port another program holds. Root is let
// through where an ordinary user is not, so these runs need root to start them.
#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace orvato::testing {

// nobody, with no supplementary group: in particular not in dialout.
inline QStringList asNobody(const QStringList &command) {
    return QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), QStringLiteral("--")} + command;
}

inline const QString kSetpriv = QStringLiteral("/usr/bin/setpriv");

// Why program cannot be run as nobody here; empty when it can.
inline QString nobodyCannotRun(const QString &program) {
    if (::geteuid() != 0) return QStringLiteral("only root can run a program as another user");
    if (!QFileInfo::exists(kSetpriv)) return QStringLiteral("setpriv (util-linux) is not installed");
    QProcess probe;
    probe.start(kSetpriv, asNobody({QStringLiteral("/usr/bin/test"), QStringLiteral("-x"), program}));
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return program + QStringLiteral(" is out of nobody's reach (a folder on its path is closed to others)");
    return QString();
}

// The device file behind a link (a pty pair's links live in a folder only root may enter).
inline QString deviceBehind(const QString &link) { return QFileInfo(link).canonicalFilePath(); }

} // namespace orvato::testing
