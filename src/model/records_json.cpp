// JSON readers of the small configuration records.
#include "model/alarm.h"
#include "model/register_flag.h"
#include "model/stability_config.h"
#include "model/status.h"
#include "utils/formatter.h"
#include "utils/json_fields.h"

namespace orvato {

// The braces fill the members in declaration order, here mnemonic before description. Both are
// strings, so a swap would still compile.
RegisterFlag RegisterFlag::fromJson(const JsonEntry &json) {
    return RegisterFlag{int(json.requireInt(QStringLiteral("bitIndex"))), json.requireString(QStringLiteral("mnemonic")),
                        json.requireString(QStringLiteral("description"))};
}

StabilityConfig StabilityConfig::fromJson(const JsonEntry &json) {
    return StabilityConfig{json.requireDouble(QStringLiteral("step")), json.requireDouble(QStringLiteral("kp")),
                           json.requireDouble(QStringLiteral("ti")), json.requireDouble(QStringLiteral("td"))};
}

// Writes the same four keys that fromJson reads. The single arg call replaces all markers in one
// pass, so inserted text is never searched for markers.
QString StabilityConfig::toJson() const {
    return QStringLiteral("{\"step\":%1,\"kp\":%2,\"ti\":%3,\"td\":%4}")
        .arg(shortestDoubleText(step), shortestDoubleText(kp), shortestDoubleText(ti), shortestDoubleText(td));
}

// Here description comes before mnemonic, the reverse of RegisterFlag, following the order in the
// struct. key stays 64 bits wide, while bitIndex is narrowed to int.
Alarm Alarm::fromJson(const JsonEntry &json) {
    return Alarm{int(json.requireInt(QStringLiteral("bitIndex"))), json.requireInt(QStringLiteral("key")),
                 json.requireString(QStringLiteral("description")), json.requireString(QStringLiteral("mnemonic"))};
}

Status Status::fromJson(const JsonEntry &json) {
    // Read for requireInt's check alone; the value is dropped and does not reach the Status.
    json.requireInt(QStringLiteral("bitIndex"));
    return Status{json.requireInt(QStringLiteral("key")), json.requireString(QStringLiteral("description")),
                  json.requireString(QStringLiteral("mnemonic"))};
}

} // namespace orvato
