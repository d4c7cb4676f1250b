/*
 * Keeps a reference to the given registry, or to the global one, which must outlive the holder.
 */
#include "pages/state_holder.h"

namespace orvato {

StateHolder::StateHolder(QObject *parent) : StateHolder(*ServiceRegistry::global(), parent) {}

StateHolder::StateHolder(ServiceRegistry &registry, QObject *parent) : QObject(parent), _registry(registry) {}

} // namespace orvato
