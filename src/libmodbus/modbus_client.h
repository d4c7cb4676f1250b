// The program's thin binding to libmodbus: one context, RTU or TCP.
// Not thread-safe: it lives inside a ModbusWorker and is only ever touched by
// that worker's thread, one call at a time.
#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "libmodbus/bus_traffic.h"

typedef struct _modbus modbus_t;

namespace orvato {

class ModbusClient {
public:
    // A failed call's errno, so callers can tell a lost link from a refused request.
    struct Failure {
        int errnum = 0;
        QString text;
    };
    template <typename T>
    struct Outcome {
        std::optional<T> value;
        Failure failure;
        explicit operator bool() const { return value.has_value(); }
    };

    ModbusClient() = default;
    ModbusClient(const ModbusClient &) = delete;
    ModbusClient &operator=(const ModbusClient &) = delete;
    ~ModbusClient() { disconnect(); }

    // RTU at 9600 baud, no parity, 8 data bits, 1 stop bit, slave 1; libmodbus's
    // default timeouts. A failure carries the errno of opening the port (EBUSY
    // too when another program's lock file claims it). While open, the port is
    // held exclusively: other programs cannot open it.
    Outcome<bool> connect(const QString &device);
    // TCP to host:port (a name or an IPv4/IPv6 address), unit 1. The connection
    // attempt gives up after connectTimeoutMs; every later request after responseTimeoutMs.
    bool connectTcp(const QString &host, int port, int connectTimeoutMs, int responseTimeoutMs);

    // Reads count holding registers (at most 125).
    Outcome<QList<quint16>> read(int address, int count);
    // Writes the registers from address on (function 16).
    Outcome<bool> write(int address, const QList<quint16> &values);
    // The probe: read two registers from address 4 as a raw request.
    Outcome<int> rawRequest();
    Outcome<int> receiveConfirmation();
    // Whether a board answers the probe within the response timeout; any
    // Modbus answer counts, an exception too: something speaks Modbus there.
    bool boardAnswers() { return rawRequest() && receiveConfirmation(); }

    // Where each transaction is recorded from now on (none: not recorded).
    void setTraffic(std::shared_ptr<BusTrafficLog> traffic) { _traffic = std::move(traffic); }

    // Closes and releases the context once; later calls do nothing.
    void disconnect();
    bool isClosed() const { return _closed; }

    // True for failures that mean the connection itself is gone or stuck (socket
    // errors, timeouts) rather than a request the board refused or could not parse.
    static bool isLinkFailure(int errnum);
    // True for an exception answer saying the board will never serve the request
    // as asked (illegal function, address or value, device failure). Busy,
    // acknowledge and gateway answers, like timeouts and garbled frames, are
    // passing troubles worth asking again.
    static bool isRefusal(int errnum);

private:
    Failure lastFailure() const;
    // Records a transaction that failure (none: it was answered) ended.
    void note(TrafficFunction function, int address, int count, const Failure *failure, std::chrono::steady_clock::time_point start);
    // Serial lines only: after a failed transaction an answer may still be on its
    // way. Until a transaction succeeds on a quiet line again, the line is
    // drained before each request, and an answer followed by more bytes is
    // discarded: it was an earlier request's, and the true one came after it.
    // Before a request on a dirty line: drops what the line holds.
    void beforeRequest();
    // After a transaction: true when its answer can be trusted. Marks the line
    // dirty after a failure, clean after an answer that nothing followed.
    bool afterAnswer(bool succeeded, int errnum);
    // Reads and drops bytes until the line has been quiet for quietMs; true when any came.
    bool drain(int quietMs);

    modbus_t *_modbus = nullptr;
    bool _closed = true;
    bool _serial = false;
    bool _dirty = false;
    int _quietMs = 500;
    std::shared_ptr<BusTrafficLog> _traffic;
    std::chrono::steady_clock::time_point _probeStart;
};

} // namespace orvato
