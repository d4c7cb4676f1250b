/*
 * Opens a TCP connection, makes sure a board answers on it, and exchanges 32-bit values as pairs
 * of 16-bit registers. The coroutines hand lambdas to the worker, which runs them with its Modbus
 * client, and await their results. Unlike the USB link, which counts failed reads up to a limit, a
 * single link failure closes the connection here, and the read that met it reports a disconnected
 * board.
 */
#include "repository/data_source/wifi_data_source.h"

#include "utils/logging.h"
#include "utils/service_registry.h"

#include <QStringList>

namespace orvato {

// The settings are held by value, so later changes to the registry's own do not reach this link.
WifiDataSource::WifiDataSource(ServiceRegistry &registry) : WifiDataSource(registry.get<LinkSettings>(), busTrafficOf(registry)) {}

WifiDataSource::WifiDataSource(LinkSettings settings, std::shared_ptr<BusTrafficLog> traffic)
    : _settings(std::move(settings)), _traffic(std::move(traffic)) {}

void WifiDataSource::wifiLog(const QString &text) const { logTagged(lcTransport, tag, text); }

QCoro::Task<BoardResult<Unit>> WifiDataSource::connect() {
    // A local copy for the lambda to capture, so that the connection attempt does not reach into
    // this object from the worker thread.
    const LinkSettings s = _settings;
    if (_traffic) _traffic->startLink();
    auto connecting = _worker.run(
        [s, traffic = _traffic](ModbusClient &client) {
            client.setTraffic(traffic);
            if (!client.connectTcp(s.wifiHost, s.wifiPort, s.connectTimeoutMs, s.responseTimeoutMs)) return false;
            // The TCP handshake says only that something listens: connected once the board itself has answered.
            if (client.boardAnswers()) return true;
            client.disconnect();
            return false;
        },
        false);
    const bool connected = co_await std::move(connecting);
    if (!connected) co_return boardError<Unit>(OrvatoError(connectionFailedMessage()));
    co_return Unit{};
}

QCoro::Task<BoardResult<QList<quint32>>> WifiDataSource::readUint32List(int address, int count) {
    // The level is tested first so that a read builds no log text unless debug logging is on.
    if (debugEnabled(lcTransport)) wifiLog(QStringLiteral("Reading address: ") + QString::number(address));
    auto reading = _worker.run(
        [address, count](ModbusClient &client) -> BoardResult<QList<quint32>> {
            const auto read = client.read(address, count);
            if (read) return longWordsFromRegisters(*read.value);
            if (ModbusClient::isLinkFailure(read.failure.errnum)) {
                // A socket error or an unanswered request: close at once so that
                // no later request can be paired with a late answer.
                client.disconnect();
                return boardError<QList<quint32>>(DisconnectedBoardError());
            }
            const QString failed = QStringLiteral("Error while reading");
            // A refusal is itself an answer from the board, so the link stays open and the caller
            // gets a distinct error type.
            if (ModbusClient::isRefusal(read.failure.errnum)) return boardError<QList<quint32>>(RefusedRequestError(failed));
            return boardError<QList<quint32>>(OrvatoError(failed));
        },
        boardError<QList<quint32>>(DisconnectedBoardError()));
    const BoardResult<QList<quint32>> result = co_await std::move(reading);
    if (result.isSuccess() && debugEnabled(lcTransport)) {
        QStringList texts;
        for (quint32 v : result.value()) texts << QString::number(v);
        wifiLog(QStringLiteral("Reading [%1] @ address %2").arg(texts.join(QStringLiteral(", "))).arg(address));
    }
    co_return result;
}

QCoro::Task<BoardResult<Unit>> WifiDataSource::writeUint32(int address, quint32 value) {
    wifiLog(QStringLiteral("writing %1 -> %2").arg(address).arg(value));
    // Low half first: 65538 (0x10002) goes out as 2, then 1.
    const QList<quint16> registers{quint16(value & 0xFFFFu), quint16(value >> 16)};
    auto writing = _worker.run(
        [address, registers](ModbusClient &client) {
            const auto write = client.write(address, registers);
            // Closed for the same reason as after a failed read: a late reply must not be taken
            // for the answer to a later request. The caller gets the same write error whether the
            // link failed or the board refused.
            if (!write && ModbusClient::isLinkFailure(write.failure.errnum)) client.disconnect();
            return bool(write);
        },
        false);
    const bool written = co_await std::move(writing);
    if (written) co_return Unit{};
    co_return boardError<Unit>(OrvatoError(QStringLiteral("Error while writing")));
}

QCoro::Task<void> WifiDataSource::disconnect() {
    auto closing = _worker.close();
    co_await std::move(closing);
}

QString WifiDataSource::linkText() const { return QStringLiteral("Wi-Fi %1:%2").arg(_settings.wifiHost).arg(_settings.wifiPort); }

} // namespace orvato
