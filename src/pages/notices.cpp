/*
 * Turns each saved signal of the registry's SavedFiles into a message naming the path, written
 * with the platform's separators.
 */
#include "pages/notices.h"

#include "service/file_dialogs.h"
#include "utils/service_registry.h"

#include <QDir>

namespace orvato {

Notices::Notices(ServiceRegistry *registry, QObject *parent)
    : QObject(parent) {
    // Without them the object still exists but shows nothing.
    if (!registry || !registry->contains<SavedFiles>()) return;
    connect(&registry->get<SavedFiles>(), &SavedFiles::saved, this,
            [this](const QString &path) { emit shown(QStringLiteral("Saved to ") + QDir::toNativeSeparators(path)); });
}

Notices *Notices::create(QQmlEngine *, QJSEngine *) { return new Notices(ServiceRegistry::global()); }

} // namespace orvato
