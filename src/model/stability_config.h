// One stability preset: the KP, TI and TD values of one slider step. Value type.
#pragma once

#include <QString>

namespace orvato {

class JsonEntry;

struct StabilityConfig {
    double step = 0;
    double kp = 0;
    double ti = 0;
    double td = 0;

    static StabilityConfig fromJson(const JsonEntry &json);
    // {"step":…,"kp":…,"ti":…,"td":…}, keys in this order.
    QString toJson() const;
    bool operator==(const StabilityConfig &) const = default;
};

} // namespace orvato
