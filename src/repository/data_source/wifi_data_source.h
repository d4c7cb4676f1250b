// The Wi-Fi link: Modbus TCP to the board on its own wireless network.
// Created, used and destroyed on the UI thread; the bus work runs on the link's
// worker thread. A caller keeps the data source alive until its operations complete.
#pragma once

#include "libmodbus/modbus_worker.h"
#include "repository/data_source/board_data_source.h"
#include "utils/link_settings.h"

namespace orvato {

class ServiceRegistry;

class WifiDataSource final : public BoardDataSource {
public:
    static inline const QString tag = QStringLiteral("WifiDataSource");

    explicit WifiDataSource(ServiceRegistry &registry);
    explicit WifiDataSource(LinkSettings settings, std::shared_ptr<BusTrafficLog> traffic = nullptr);

    // The TCP connection, then the board's answer to the probe within the
    // response timeout; "Connection failed" without either, and no link is left.
    QCoro::Task<BoardResult<Unit>> connect() override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<BoardResult<QList<quint32>>> readUint32List(int address, int count) override;
    QCoro::Task<BoardResult<Unit>> writeUint32(int address, quint32 value) override;
    QString linkText() const override;

private:
    void wifiLog(const QString &text) const;

    LinkSettings _settings;
    std::shared_ptr<BusTrafficLog> _traffic;
    ModbusWorker _worker;
};

} // namespace orvato
