/*
 * Plays the simulated board as a Modbus server, on TCP or a serial line, until a signal stops it
 * or the line is lost. isServeCommand decides from the raw arguments whether this command is
 * meant; serve then parses its own options, starts the engine, opens the one endpoint and runs an
 * event loop. The signal handler and that loop share only a pipe, which must exist before the
 * handler is installed. The exit status is 2 for a usage error, 1 for a failed start or a lost
 * line and 0 after a stop by signal.
 */
#include "serve.h"

#include "boards/board.h"
#include "bootstrapper.h"
#include "repository/data_source/board_server.h"
#include "repository/data_source/generator_model.h"
#include "repository/data_source/simulated_data_source.h"
#include "utils/environment.h"
#include "utils/parsing.h"

#include <QEventLoop>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace orvato::cli {

namespace {

const char *kServeUsage = "usage: orvato-cli [--assets DIR] serve --tcp [HOST:]PORT | --rtu DEVICE [--serial N] [--load-steps S:P,...]\n"
                          "  serves the simulated board as Modbus slave 1; TCP listens on 127.0.0.1 unless HOST is given;\n"
                          "  --load-steps switches its generator's load to P % at S seconds after the start\n";

// The global options that take a value and may stand before the command.
const QStringList kValueOptions{QStringLiteral("--link"), QStringLiteral("--host"), QStringLiteral("--port"), QStringLiteral("--serial-port"),
                                QStringLiteral("--assets")};

// Returns the status so that a caller can report and leave in one statement. The usage text ends
// with its own line end.
int serveUsage(const QString &message) {
    std::fprintf(stderr, "orvato-cli: %s\n%s", qPrintable(message), kServeUsage);
    return 2;
}

// Flushed at each line: into a pipe or file stdout is buffered in blocks, and a script waiting for
// the "Serving" line would not see it while the server runs.
void say(const QString &line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The host is held without its brackets, and the port lies between 0 and 65535.
struct Endpoint {
    QString host;
    int port = 0;
};

// "[HOST:]PORT"; an IPv6 host goes in brackets.
std::optional<Endpoint> parseEndpoint(const QString &text) {
    Endpoint e{QStringLiteral("127.0.0.1"), 0};
    QString portText = text;
    // The last colon is the one before the port, as an IPv6 host has colons of its own:
    // "[::1]:1502" gives ::1 and 1502. A colon with nothing before it, as in ":1502", is refused.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        e.host = text.left(colon);
        if (e.host.startsWith(QLatin1Char('[')) && e.host.endsWith(QLatin1Char(']'))) e.host = e.host.mid(1, e.host.size() - 2);
        if (e.host.isEmpty()) return std::nullopt;
        portText = text.mid(colon + 1);
    }
    const auto port = tryParseInt(portText);
    // The range is tested before the cast to int, so 70000 is refused and not cut down.
    if (!port || *port < 0 || *port > 65535) return std::nullopt;
    e.port = int(*port);
    return e;
}

// Read end first, write end second. Global because a signal handler is given nothing but the
// signal's number.
int signalPipe[2] = {-1, -1};

// write() is among the few calls allowed in a signal handler. errno is put back because the
// interrupted code may be about to read it. The result of the write is dropped: if the pipe is
// full, a byte is already waiting to stop the loop.
extern "C" void onStopSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// SIGINT and SIGTERM reach the event loop through a pipe: a handler may do no more.
bool catchStopSignals() {
    // The pipe comes before the handlers, which write to it. Non-blocking, so that a full pipe
    // cannot hang the handler; close-on-exec, so that a program started from here does not inherit
    // it.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted carry on after the signal instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    // A client gone between its request and our answer must not end the server.
    ::signal(SIGPIPE, SIG_IGN);
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace

// The first argument that does not begin with "--" decides. In "--assets serve info" the word
// serve is the folder's name, so the answer is false. An option whose value is a separate argument
// must be in kValueOptions, or its value would be taken for the command.
bool isServeCommand(const QStringList &arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (kValueOptions.contains(a)) {
            // Together with the loop's own step this passes over the option and its value.
            ++i;
            continue;
        }
        if (!a.startsWith(QLatin1String("--"))) return a == QLatin1String("serve");
    }
    return false;
}

int serve(const QStringList &arguments) {
    StartupOptions startup;
    std::optional<Endpoint> tcp;
    std::optional<QString> rtu;
    quint32 serial = SimulatedDataSource::kStandInSerialNumber;
    QList<std::pair<double, double>> loadSteps;
    // An option given twice keeps its last value.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // Moves the loop's own index on, so the value is not looked at again as an option; nullopt
        // when the arguments have run out.
        auto next = [&]() -> std::optional<QString> { return i + 1 < arguments.size() ? std::optional<QString>(arguments[++i]) : std::nullopt; };
        if (a == QLatin1String("serve")) continue;
        if (a == QLatin1String("--simulate")) continue; // always the simulated board
        if (a == QLatin1String("--assets")) {
            if (!(startup.assetsDir = next())) return serveUsage(QStringLiteral("--assets needs a folder"));
        } else if (a == QLatin1String("--tcp")) {
            const auto v = next();
            if (!v || !(tcp = parseEndpoint(*v))) return serveUsage(QStringLiteral("--tcp takes [HOST:]PORT"));
        } else if (a == QLatin1String("--rtu")) {
            if (!(rtu = next()) || rtu->isEmpty()) return serveUsage(QStringLiteral("--rtu needs a serial device"));
        } else if (a == QLatin1String("--serial")) {
            // Two stand-ins can play two boards.
            const auto v = next();
            bool ok = false;
            // A missing value leaves ok false and so ends in the same message as a bad one.
            const uint n = v ? v->toUInt(&ok) : 0;
            if (!ok || n == 0) return serveUsage(QStringLiteral("--serial takes a serial number from 1 to 4294967295"));
            serial = n;
        } else if (a == QLatin1String("--load-steps")) {
            // A load bank switched by the clock, for a load-step test without one.
            const auto v = next();
            const auto steps = v ? parseLoadSteps(*v) : std::nullopt;
            if (!steps) return serveUsage(QStringLiteral("--load-steps takes SECONDS:PERCENT,... (percent from 0 to 100)"));
            loadSteps = *steps;
        } else {
            return serveUsage(QStringLiteral("serve does not take ") + a);
        }
    }
    // Equal means both were given or neither was. Past this line exactly one is set, which the
    // choice between listenTcp and openRtu relies on.
    if (tcp.has_value() == rtu.has_value()) return serveUsage(QStringLiteral("serve takes one of --tcp or --rtu"));

    auto registry = setup(startup);
    if (registry.is_err()) {
        std::fprintf(stderr, "orvato-cli: start-up failed: %s\n", qPrintable(registry.error()));
        return 1;
    }
    // Done before the endpoint opens: a signal that comes in between leaves its byte in the pipe,
    // and the loop ends as soon as it runs.
    if (!catchStopSignals()) {
        std::fprintf(stderr, "orvato-cli: cannot catch SIGINT and SIGTERM\n");
        return 1;
    }
    // Declared after the registry it is built on, so it is destroyed first.
    BoardServer server(*registry.value());
    // The serial number and the load steps are set before the endpoint opens, so no client is
    // served without them.
    server.setSerialNumber(serial);
    if (!loadSteps.isEmpty()) server.board().planLoadSteps(loadSteps);
    const auto opened = tcp ? server.listenTcp(tcp->host, tcp->port) : server.openRtu(*rtu);
    if (opened.is_err()) {
        std::fprintf(stderr, "orvato-cli: %s\n", qPrintable(opened.error()));
        return 1;
    }
    say(QStringLiteral("Serving the simulated %1 board, serial number %2, as unit 1 on %3")
            .arg(boardName(simulatedBoard(registry.value()->get<Environment>()).unwrap()))
            .arg(serial)
            .arg(server.where()));

    QEventLoop loop;
    int status = 0;
    QObject::connect(&server, &BoardServer::clientConnected, [](const QString &peer) { say(QStringLiteral("Client %1 connected").arg(peer)); });
    QObject::connect(&server, &BoardServer::clientLeft, [](const QString &peer) { say(QStringLiteral("Client %1 left").arg(peer)); });
    QObject::connect(&server, &BoardServer::clientDropped,
                     [](const QString &peer, const QString &reason) { say(QStringLiteral("Client %1 dropped: %2").arg(peer, reason)); });
    QObject::connect(&server, &BoardServer::clientRefused, [](const QString &peer) {
        say(QStringLiteral("Client %1 refused: %2 clients are served already").arg(peer).arg(BoardServer::kMaxClients));
    });
    // The lambda uses status and loop by reference. With the loop as its context the connection
    // ends when the loop is destroyed, which comes before the server's own end.
    QObject::connect(&server, &BoardServer::lineLost, &loop, [&](const QString &reason) {
        std::fprintf(stderr, "orvato-cli: the serial line was lost: %s\n", qPrintable(reason));
        status = 1;
        loop.quit();
    });
    // The byte is not read out, since the first one already ends the loop for good.
    QSocketNotifier stopping(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopping, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    loop.exec();
    server.close();
    // Only after a stop by signal; a lost line has already been reported on standard error.
    if (status == 0) say(QStringLiteral("Stopped"));
    return status;
}

} // namespace orvato::cli
