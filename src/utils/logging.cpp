/*
 * Defines the program's logging categories and writes its two line shapes through them: tagged
 * lines at debug level, error lines at warning level. The caller passes the category as a
 * function.
 */
#include "utils/logging.h"

// Debug lines (every transaction) are off unless QT_LOGGING_RULES turns them on,
// for example "orvato.transport.debug=true".

Q_LOGGING_CATEGORY(lcStartup, "orvato.startup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTransport, "orvato.transport", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBoard, "orvato.board", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSession, "orvato.session", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAlarm, "orvato.alarm", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "orvato.ui", QtInfoMsg)

namespace orvato {

QString taggedLine(const QString &tag, const QString &text) { return QLatin1Char('[') + tag + QLatin1String("] ") + text; }

QString errorLine(const QString &text) { return QLatin1String("[ERROR] ") + text; }

void logTagged(CategoryFn category, const QString &tag, const QString &text) {
    if (!category().isDebugEnabled()) return;
    // noquote keeps QDebug from wrapping the text in quotes and escaping characters in it.
    qCDebug(category).noquote() << taggedLine(tag, text);
}

// Logged as a warning, which the categories' info threshold lets through by default.
void logError(CategoryFn category, const QString &text) {
    qCWarning(category).noquote() << errorLine(text);
}

} // namespace orvato
