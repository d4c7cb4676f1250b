// Logging categories and the two line shapes of the developer log. Any thread.
#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)
Q_DECLARE_LOGGING_CATEGORY(lcTransport)
Q_DECLARE_LOGGING_CATEGORY(lcBoard)
Q_DECLARE_LOGGING_CATEGORY(lcSession)
Q_DECLARE_LOGGING_CATEGORY(lcAlarm)
Q_DECLARE_LOGGING_CATEGORY(lcUi)

namespace orvato {

using CategoryFn = const QLoggingCategory &(*)();

// "[" + tag + "] " + text: transport lines, the tag being the class name.
QString taggedLine(const QString &tag, const QString &text);
// "[ERROR] " + text.
QString errorLine(const QString &text);

void logTagged(CategoryFn category, const QString &tag, const QString &text);
// For lines that are costly to build: build them only when this is true.
inline bool debugEnabled(CategoryFn category) { return category().isDebugEnabled(); }
void logError(CategoryFn category, const QString &text);

} // namespace orvato
