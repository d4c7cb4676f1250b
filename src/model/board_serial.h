// The board a value was read from, or a write is meant for: the serial number
// read on the link. Value type; any thread.
#pragma once

#include <QtGlobal>

namespace orvato {

struct BoardSerial {
    quint32 number = 0;
    bool operator==(const BoardSerial &) const = default;
};

} // namespace orvato
