/*
 * Turns each save that SavedFiles reports into one message for the window: the path in the
 * system's own notation, or the text about the copy when that failed.
 */
#include "pages/notices.h"

#include "repository/archive_copies.h"
#include "service/file_dialogs.h"
#include "utils/service_registry.h"

#include <QDir>

namespace orvato {

Notices::Notices(ServiceRegistry *registry, QObject *parent)
    : QObject(parent) {
    // Without a registry or its SavedFiles the object exists but stays silent.
    if (!registry || !registry->contains<SavedFiles>()) return;
    connect(&registry->get<SavedFiles>(), &SavedFiles::saved, this, [this](const QString &path, const QString &copyError) {
        const QString shownPath = QDir::toNativeSeparators(path);
        emit shown(copyError.isEmpty() ? QStringLiteral("Saved to ") + shownPath : copyNotKeptText(copyError, shownPath));
    });
}

Notices *Notices::create(QQmlEngine *, QJSEngine *) { return new Notices(ServiceRegistry::global()); }

} // namespace orvato
