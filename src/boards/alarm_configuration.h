// The alarms supported by the board connected now; set at every session start. UI thread.
#pragma once

#include <QList>

#include <optional>

#include "boards/alarm_config_loader.h"

namespace orvato {

class ServiceRegistry;

class AlarmConfiguration {
public:
    explicit AlarmConfiguration(ServiceRegistry &registry);

    AlarmConfigLoader &alarmConfigLoader() const { return _alarmConfigLoader; }

    // Replaces the supported list with the board family's; on a failure the
    // previous list (or none) stays.
    Result<Unit> setBoardType(Board board);

    // An error until the first setBoardType has succeeded.
    Result<QList<Alarm>> supportedAlarms() const;

private:
    AlarmConfigLoader &_alarmConfigLoader;
    std::optional<QList<Alarm>> _supportedAlarms;
};

} // namespace orvato
