/*
 * Helpers for the board links: pairing registers into long words and looking up the traffic log.
 */
#include "repository/data_source/board_data_source.h"

#include "libmodbus/bus_traffic.h"
#include "utils/service_registry.h"

namespace orvato {

QList<quint32> longWordsFromRegisters(const QList<quint16> &registers) {
    QList<quint32> values;
    values.reserve(registers.size() / 2);
    // Registers 0x5678, 0x1234 give 0x12345678; an unpaired last register is dropped.
    for (qsizetype i = 0; i + 1 < registers.size(); i += 2) values.append(quint32(registers[i]) | (quint32(registers[i + 1]) << 16));
    return values;
}

std::shared_ptr<BusTrafficLog> busTrafficOf(ServiceRegistry &registry) {
    return registry.contains<BusTrafficLog>() ? registry.get<BusTrafficLog>().shared_from_this() : nullptr;
}

} // namespace orvato
