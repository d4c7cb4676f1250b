/*
 * Takes the layout from the registered FormFactor; without a registry or that entry, desktop stays
 * true.
 */
#include "common_widgets/platform.h"

#include "service/file_dialogs.h"
#include "utils/service_registry.h"

namespace orvato {

Platform::Platform(QObject *parent) : QObject(parent) {
    if (auto *registry = ServiceRegistry::global(); registry && registry->contains<FormFactor>()) _desktop = registry->get<FormFactor>().desktop;
}

} // namespace orvato
