#include "utils/logging.h"

Q_LOGGING_CATEGORY(lcStartup, "orvato.startup")
Q_LOGGING_CATEGORY(lcTransport, "orvato.transport")
Q_LOGGING_CATEGORY(lcBoard, "orvato.board")
Q_LOGGING_CATEGORY(lcSession, "orvato.session")
Q_LOGGING_CATEGORY(lcAlarm, "orvato.alarm")
Q_LOGGING_CATEGORY(lcUi, "orvato.ui")

namespace orvato {

QString taggedLine(const QString &tag, const QString &text) { return QLatin1Char('[') + tag + QLatin1String("] ") + text; }

QString errorLine(const QString &text) { return QLatin1String("[ERROR] ") + text; }

void logTagged(CategoryFn category, const QString &tag, const QString &text) {
    qCDebug(category).noquote() << taggedLine(tag, text);
}

void logError(CategoryFn category, const QString &text) {
    qCWarning(category).noquote() << errorLine(text);
}

} // namespace orvato
