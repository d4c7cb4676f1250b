/*
 * Remembers which alarms the current board supports, as read by AlarmConfigLoader, so later
 * queries need no file access.
 */
#include "boards/alarm_configuration.h"

#include "utils/logging.h"
#include "utils/service_registry.h"

namespace orvato {

AlarmConfiguration::AlarmConfiguration(ServiceRegistry &registry) : _alarmConfigLoader(registry.get<AlarmConfigLoader>()) {}

Result<Unit> AlarmConfiguration::setBoardType(Board board) {
    auto supported = _alarmConfigLoader.getSupported(board);
    if (supported.is_err()) {
        logError(lcAlarm, supported.error());
        return Result<Unit>::err(supported.error());
    }
    // Reached only on success, so a failed read leaves the former list untouched. An empty list
    // still counts as known, unlike an unset optional.
    _supportedAlarms = supported.value();
    return Result<Unit>::ok(Unit{});
}

Result<QList<Alarm>> AlarmConfiguration::supportedAlarms() const {
    if (!_supportedAlarms) return Result<QList<Alarm>>::err(QStringLiteral("The supported alarms are not known before a board is connected"));
    return Result<QList<Alarm>>::ok(*_supportedAlarms);
}

} // namespace orvato
