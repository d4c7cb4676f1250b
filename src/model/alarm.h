// One alarm of the catalogue. Value type; any thread.
#pragma once

#include <QString>

namespace orvato {

class JsonEntry;

struct Alarm {
    int bitIndex = 0;    // slot in the board's alarm statistics table; 0 belongs to no alarm
    qint64 key = 0;      // mask in an alarm word: present when every bit of key is set
    QString description;
    QString mnemonic;

    static Alarm fromJson(const JsonEntry &json);
    bool operator==(const Alarm &) const = default;
};

} // namespace orvato
