// One described bit of a configuration word. Value type; any thread.
#pragma once

#include <QString>

namespace orvato {

class JsonEntry;

struct RegisterFlag {
    int bitIndex = 0;
    QString mnemonic;
    QString description;

    static RegisterFlag fromJson(const JsonEntry &json);
    bool operator==(const RegisterFlag &) const = default;
};

} // namespace orvato
