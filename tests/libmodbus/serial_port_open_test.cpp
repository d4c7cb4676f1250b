/*
 * Pins the texts shown when a serial port cannot be opened, and the lookup of the process that
 * holds a port's lock file. The error tests pass errno values straight in, so they need no device.
 * The scan tests build on the same per-port texts, joined into one message in the order the ports
 * were tried. The lock tests write real files into a temporary folder and hand that folder to the
 * lookup as its list of lock folders.
 */
#include "libmodbus/serial_port_open.h"

#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include <unistd.h>

using namespace orvato;

namespace {

const QString kPort = QStringLiteral("/dev/ttyUSB0");
const QString kDialoutAdvice =
    QStringLiteral("/dev/ttyUSB0: permission denied: add your user to the dialout group (sudo usermod -aG dialout $USER), then log out and in again");
const QString kBusy = QStringLiteral("/dev/ttyUSB0 is busy: another program has it open");
const QString kGone = QStringLiteral("/dev/ttyUSB0 is gone: the adapter was unplugged");

TEST(SerialOpenError, EachCauseHasItsAdvice) {
    struct Case {
        int error;
        QString text;
    };
    // Several errno values share one text: EACCES and EPERM give the group advice, while ENOENT,
    // ENODEV and ENXIO all count as an unplugged adapter. With 0 there is no cause to name, so the
    // text ends without a colon.
    const Case cases[] = {
        {EACCES, kDialoutAdvice}, {EPERM, kDialoutAdvice}, {EBUSY, kBusy}, {ENOENT, kGone}, {ENODEV, kGone}, {ENXIO, kGone},
        {0, QStringLiteral("/dev/ttyUSB0 cannot be opened")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(serialOpenError(kPort, c.error), c.text);
    }
}

TEST(SerialOpenError, AnyOtherCauseIsNamedAsTheSystemNamesIt) {
    const QString text = serialOpenError(kPort, EIO);
    EXPECT_TRUE(text.startsWith(QStringLiteral("/dev/ttyUSB0 cannot be opened: "))) << text.toStdString();
    // The system's text depends on platform and locale, so it is compared with qt_error_string and
    // not with fixed words.
    EXPECT_TRUE(text.endsWith(qt_error_string(EIO))) << text.toStdString();
}

TEST(SerialScanFailure, SaysWhatEachPortFailedWithOnlyWhenAPortWouldNotOpen) {
    // The second field says whether the port opened, the third holds the errno of a failed open
    // and is 0 otherwise.
    const SerialPortAttempt silentAcm{QStringLiteral("/dev/ttyACM0"), true, 0};
    const SerialPortAttempt silentUsb{kPort, true, 0};
    const SerialPortAttempt refusedUsb{kPort, false, EACCES};
    const SerialPortAttempt goneAcm{QStringLiteral("/dev/ttyACM0"), false, ENOENT};
    struct Case {
        const char *name;
        QList<SerialPortAttempt> attempts;
        QString text;
    };
    const Case cases[] = {
        {"NoPort", {}, connectionFailedMessage()},
        {"AllSilent", {silentUsb, silentAcm}, connectionFailedMessage()},
        {"TheOnlyPortRefused", {refusedUsb}, kDialoutAdvice},
        {"RefusedThenSilent", {refusedUsb, silentAcm}, QStringLiteral("No board answered: ") + kDialoutAdvice + QStringLiteral("; /dev/ttyACM0: no answer")},
        {"SilentThenGone", {silentUsb, goneAcm},
         QStringLiteral("No board answered: /dev/ttyUSB0: no answer; /dev/ttyACM0 is gone: the adapter was unplugged")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serialScanFailure(c.attempts).toStdString(), c.text.toStdString());
    }
}

// Lock files as other programs leave them, in a lock folder of the test's own.
TEST(SerialPortLockHolder, ALockCountsWhileItsProcessRuns) {
    // Process 1 always runs; no pid reaches 2^22 + 1 (Linux's PID_MAX_LIMIT is 2^22).
    const QByteArray running = QByteArray::number(1);
    const QByteArray ended = QByteArray::number((1 << 22) + 1);
    const QByteArray mine = QByteArray::number(qint64(::getpid()));
    struct Case {
        const char *name;
        QByteArray content; // empty: no lock file
        std::optional<qint64> holder;
    };
    // The pid is taken from the first line, padded to ten columns or not, whatever lines follow.
    // Text that is no number, pid 0 and the test's own pid all count as no holder.
    const Case cases[] = {
        {"NoLockFile", QByteArray(), std::nullopt},
        {"UucpStyle", running.rightJustified(10, ' ') + '\n', 1},
        {"QtStyle", running + "\norvato-other\nhost\n", 1},
        {"ProcessEnded", ended.rightJustified(10, ' ') + '\n', std::nullopt},
        {"OurOwn", mine + '\n', std::nullopt},
        {"NotAPid", QByteArray("locked\n"), std::nullopt},
        {"Zero", QByteArray("0\n"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir locks;
        if (!c.content.isEmpty()) {
            // Declared inside this block so that its destructor closes and flushes the file before
            // the lookup reads it.
            QFile lock(locks.filePath(QStringLiteral("LCK..ttyUSB7")));
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            lock.write(c.content);
        }
        EXPECT_EQ(serialPortLockHolder(QStringLiteral("/dev/ttyUSB7"), {locks.path()}), c.holder);
    }
}

TEST(SerialPortLockHolder, TheLockIsNamedAfterTheDeviceBehindALink) {
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("ttyUSB3"));
    const QString link = dir.filePath(QStringLiteral("board"));
    // Creates an empty file for the link to point at; the temporary closes it at the end of the
    // statement.
    QFile(device).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(device, link));
    QFile lock(dir.filePath(QStringLiteral("LCK..ttyUSB3")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("1\n");
    // This object lives until the end of the test, so the content has to be flushed by hand before
    // the lookup.
    lock.close();
    // No lock named after "board" exists, so finding pid 1 shows that the link was followed to
    // ttyUSB3.
    EXPECT_EQ(serialPortLockHolder(link, {dir.path()}), 1);
}

} // namespace
