// The USB link: Modbus RTU on the serial port of the board's USB adapter.
// Created, used and destroyed on the UI thread; the bus work runs on the link's
// worker thread. A caller keeps the data source alive until its operations complete.
#pragma once

#include <QStringList>

#include <memory>

#include "libmodbus/modbus_worker.h"
#include "repository/data_source/board_data_source.h"
#include "repository/data_source/comm_data_source.h"

namespace orvato {

class Environment;
class ServiceRegistry;

class UsbDataSource final : public BoardDataSource {
public:
    static inline const QString tag = QStringLiteral("UsbDataSource");

    UsbDataSource(ServiceRegistry &registry, CommDataSource ports);
    explicit UsbDataSource(ServiceRegistry &registry);

    QCoro::Task<BoardResult<Unit>> connect() override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<BoardResult<QList<quint32>>> readUint32List(int address, int count) override;
    QCoro::Task<BoardResult<Unit>> writeUint32(int address, quint32 value) override;
    // "USB" and the port that answered.
    QString linkText() const override;

    QCoro::Task<BoardResult<Unit>> connectToFirstAvailable(QStringList ports);

private:
    bool _checkDisconnected();
    void usbLog(const QString &text) const;

    const Environment &_environment;
    CommDataSource _ports;
    std::shared_ptr<BusTrafficLog> _traffic;
    ModbusWorker _worker;
    int _errorCount = 0;
    QString _connectedPort; // as the technician sees it; empty until a port answered
};

} // namespace orvato
