/*
 * Words the errno of a failed open, builds the scan's message from those texts, and looks through
 * the lock folders for a live process claiming a port. The functions share no state; each works
 * from its arguments and the system's current files and processes.
 */
#include "libmodbus/serial_port_open.h"

#include "utils/errors.h"
#include "utils/platform/serial_line.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace orvato {

QString serialOpenError(const QString &port, int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return port + QStringLiteral(": permission denied: add your user to the dialout group (sudo usermod -aG dialout $USER), then log out and in again");
    case EBUSY:
        return port + QStringLiteral(" is busy: another program has it open");
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return port + QStringLiteral(" is gone: the adapter was unplugged");
    case 0:
        return port + QStringLiteral(" cannot be opened");
    default:
        return port + QStringLiteral(" cannot be opened: ") + qt_error_string(error);
    }
}

QString serialScanFailure(const QList<SerialPortAttempt> &attempts) {
    // An empty list counts as nothing unopened, so it gets the plain failure too.
    const bool anyUnopened = std::any_of(attempts.cbegin(), attempts.cend(), [](const SerialPortAttempt &a) { return !a.opened; });
    if (!anyUnopened) return connectionFailedMessage();
    QStringList each;
    for (const SerialPortAttempt &a : attempts) each << (a.opened ? a.port + QStringLiteral(": no answer") : serialOpenError(a.port, a.error));
    // A lone attempt here is one that failed to open, so its text needs no heading.
    if (each.size() == 1) return each.first();
    return QStringLiteral("No board answered: ") + each.join(QStringLiteral("; "));
}

QStringList serialLockDirs() {
    QStringList dirs;
    for (const std::string &dir : platform::serialLockFolders()) dirs << QString::fromStdString(dir);
    return dirs;
}

std::optional<qint64> serialPortLockHolder(const QString &device, const QStringList &lockDirs) {
    // Lock files are named after the device file itself, not a link to it.
    const QString real = QFileInfo(device).canonicalFilePath();
    // A link to /dev/ttyUSB0 gives ttyUSB0, hence LCK..ttyUSB0. The canonical path is empty when
    // the device does not exist; the name as given serves then.
    const QString name = QFileInfo(real.isEmpty() ? device : real).fileName();
    if (name.isEmpty()) return std::nullopt;
    for (const QString &dir : lockDirs) {
        QFile file(dir + QStringLiteral("/LCK..") + name);
        if (!file.open(QIODevice::ReadOnly)) continue;
        // uucp writes the pid as ten right-aligned digits, Qt as the first of its lines.
        bool ok = false;
        // Trimming drops padding and line end: "      1234\n" gives 1234. Empty or non-numeric
        // text leaves ok false, and the search goes on to the next folder.
        const qint64 pid = QString::fromLatin1(file.readLine(64)).trimmed().toLongLong(&ok);
        if (!ok || pid == platform::thisProcessId()) continue;
        // A lock whose process has ended claims nothing.
        if (platform::processRuns(pid)) return pid;
    }
    return std::nullopt;
}

} // namespace orvato
