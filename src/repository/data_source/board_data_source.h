// The contract every transport to the board honours. Data sources are created,
// used and destroyed on the UI thread; their operations complete there.
#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

#include "utils/errors.h"

namespace orvato {

class BusTrafficLog;
class ServiceRegistry;

enum class DataSourceType { usb, wifi };

class BoardDataSource {
public:
    virtual ~BoardDataSource() = default;

    // Opens the link; the board counts as connected only after a success.
    virtual QCoro::Task<BoardResult<Unit>> connect() = 0;
    // Closes the link; never fails, and closing twice closes once.
    virtual QCoro::Task<void> disconnect() = 0;
    // Reads count 16-bit registers from address on (count at most 124) as count/2
    // long words; value i comes from address + 2i (low half) and address + 2i + 1 (high half).
    // A read the board answers with a refusal fails with RefusedRequestError.
    virtual QCoro::Task<BoardResult<QList<quint32>>> readUint32List(int address, int count) = 0;
    // Writes value's low half to address and its high half to address + 1.
    virtual QCoro::Task<BoardResult<Unit>> writeUint32(int address, quint32 value) = 0;
    // The link as a technician names it ("USB /dev/ttyUSB0", "Wi-Fi
    // 10.3.141.1:502", "Simulated board"); empty for a link that does not say.
    virtual QString linkText() const { return QString(); }
};

// Long words from registers, low half first.
QList<quint32> longWordsFromRegisters(const QList<quint16> &registers);

// Where the links record their transactions; none when the registry keeps no log.
std::shared_ptr<BusTrafficLog> busTrafficOf(ServiceRegistry &registry);

} // namespace orvato
