/*
 * Builds a simulated board server for each fuzz input and drives it over a socket from the calling
 * thread. The application object, environment, board configuration and alarms are loaded once, on
 * first use, and shared by every ServedBoard; the registry, clock, random source and server are
 * new each time. The server makes progress only while events are processed, so bytes handed to
 * sendAndClose are answered during serveUntil.
 */
#include "support/served_board.h"

#include "boards/alarm_config_loader.h"
#include "boards/board_configuration.h"
#include "repository/data_source/board_server.h"
#include "support/asset_folder.h"
#include "utils/clock.h"
#include "utils/dot_env.h"
#include "utils/environment.h"
#include "utils/random_source.h"
#include "utils/service_registry.h"

#include <QCoreApplication>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace orvato::fuzz {

namespace {

class FixedRandom final : public RandomSource {
public:
    double nextDouble() override { return std::uniform_real_distribution<double>(0.0, 1.0)(_engine); }
    // The distribution needs its lower bound not above its upper: n = 0 would ask for 0 to -1, so
    // anything up to 1 gives 0 without a draw.
    int nextInt(int n) override { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(_engine); }

private:
    std::mt19937 _engine{20261216};
};

// Unwraps a loading result or aborts the run, since no input could be judged without the
// configuration.
template <typename T>
std::shared_ptr<T> loaded(Result<std::shared_ptr<T>> result) {
    if (result.is_err()) {
        std::fprintf(stderr, "fuzz: the shipped configuration does not load: %s\n", qPrintable(result.error()));
        std::abort();
    }
    return result.value();
}

// What every board of the run shares: the application object and the configuration.
struct Shared {
    // QCoreApplication keeps references to argc and argv, so they are members declared before app
    // and outlive it.
    int argc = 1;
    char name[16] = "fuzz";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    std::shared_ptr<Environment> environment;
    std::shared_ptr<BoardConfiguration> configuration;
    std::shared_ptr<AlarmConfigLoader> alarms;

    Shared() {
        const AssetBundle &assets = assetFolder().bundle();
        DotEnv settings;
        environment = loaded(EnvironmentImpl::init(assets, settings));
        DotEnv addresses;
        configuration = loaded(BoardConfiguration::init(assets, addresses));
        alarms = loaded(AlarmConfigLoader::init(assets));
    }
};

Shared &shared() {
    static Shared s;
    return s;
}

} // namespace

ServedBoard::ServedBoard() : _registry(std::make_unique<ServiceRegistry>()) {
    Shared &s = shared();
    _registry->add<Environment>(s.environment);
    _registry->add<BoardConfiguration>(s.configuration);
    _registry->add<AlarmConfigLoader>(s.alarms);
    // Standing still: the measurements do not wander and no client times out
    // within an input, whose stream ends anyway.
    _registry->add<Clock>(std::make_shared<VirtualClock>());
    _server = std::make_unique<BoardServer>(*_registry, std::make_shared<FixedRandom>());
}

ServedBoard::~ServedBoard() {
    // Destroyed ahead of the registry it was built on, and before the flush below, so that
    // deletions its destructor posts are caught too.
    _server.reset();
    // What the server left to be deleted goes with it, not into the next input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool serveUntil(int peer, QByteArray &received, bool (*done)()) {
    char buffer[4096];
    for (int round = 0; round < 100000; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // processEvents alone leaves deferred deletions pending when no event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (;;) {
            // Never blocks: no data yet, end of stream and an error all just end this round's
            // reading.
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) break;
            received.append(buffer, qsizetype(n));
        }
        // Asked only after draining, so received already holds what had arrived by then.
        if (done()) return true;
    }
    return false;
}

void sendAndClose(int fd, const QByteArray &bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // May take only part of the bytes, hence the offset; MSG_NOSIGNAL turns a closed peer into
        // an error instead of a SIGPIPE that would kill the process.
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the server has already dropped us
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);
}

} // namespace orvato::fuzz
