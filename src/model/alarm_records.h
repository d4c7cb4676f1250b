// Records read from the board's alarm areas. Value types; any thread.
#pragma once

#include <QList>

#include <optional>

#include "model/alarm.h"

namespace orvato {

// One past state of the alarm log: the alarms present (none: no alarm) and how long it lasted.
struct AlarmStateLog {
    QList<Alarm> alarms;
    quint32 duration = 0; // whole seconds
    bool operator==(const AlarmStateLog &) const = default;
};

// One statistics slot: the alarm (none for slot 0, "System OK"), its event count and total active time.
struct AlarmStatistics {
    std::optional<Alarm> alarm;
    quint32 count = 0;
    quint32 duration = 0; // whole seconds
    bool operator==(const AlarmStatistics &) const = default;
};

} // namespace orvato
