#include "repository/data_source/board_data_source.h"

namespace orvato {

QList<quint32> longWordsFromRegisters(const QList<quint16> &registers) {
    QList<quint32> values;
    values.reserve(registers.size() / 2);
    for (qsizetype i = 0; i + 1 < registers.size(); i += 2) values.append(quint32(registers[i]) | (quint32(registers[i + 1]) << 16));
    return values;
}

} // namespace orvato
