// One flag of the board status word. Value type; any thread.
#pragma once

#include <QString>

namespace orvato {

class JsonEntry;

struct Status {
    qint64 key = 0;
    QString description;
    QString mnemonic;

    static Status fromJson(const JsonEntry &json);
    bool operator==(const Status &) const = default;
};

} // namespace orvato
