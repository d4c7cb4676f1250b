// Why a serial port could not be opened, in words a technician can act on, and
// which other program has claimed a port through a lock file. Any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvato {

// What opening port failed with, naming the port. error: the errno of the open.
QString serialOpenError(const QString &port, int error);

// One port the USB scan tried: opened and silent, or not opened at all.
struct SerialPortAttempt {
    QString port;
    bool opened = false;
    int error = 0; // the errno of the open, when it failed
};

// The USB scan's failure when no board answered: the link's plain failure when
// every port opened and stayed silent (nothing the technician can fix here),
// else what became of each port.
QString serialScanFailure(const QList<SerialPortAttempt> &attempts);

// Where other programs leave their lock files: /var/lock and /run/lock; none
// on Windows, where opening a port is exclusive in itself.
QStringList serialLockDirs();

// The running process, other than this one, whose lock file (LCK..NAME, as
// uucp, minicom and Qt Serial Port write them) claims device in one of lockDirs.
std::optional<qint64> serialPortLockHolder(const QString &device, const QStringList &lockDirs = serialLockDirs());

} // namespace orvato
