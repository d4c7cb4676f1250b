/*
 * Splits KEY=VALUE text into a hash that get and require then search. load must come first; it
 * also keeps the file name for require's error. When a key is repeated, the last line wins.
 */
#include "utils/dot_env.h"

#include "utils/config_error.h"

#include <QStringList>

namespace orvato {

namespace {

// Quotes are tested before the comment, so '"a #b"' gives 'a #b' while an unquoted 'a #b' gives
// 'a'. The size check stops a single quote character from matching itself.
QString unquote(QString value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first) return value.mid(1, value.size() - 2);
    }
    const qsizetype comment = value.indexOf(QLatin1String(" #"));
    if (comment >= 0) value = value.left(comment).trimmed();
    return value;
}

} // namespace

void DotEnv::load(const QString &fileName, const QString &text) {
    _entries.clear();
    _fileName = fileName;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Trimming also removes the carriage return left by Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1String("export "))) line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no "=" or no key. Only the first "=" splits, so A=b=c stores "b=c".
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        _entries.insert(key, unquote(line.mid(eq + 1).trimmed()));
    }
}

std::optional<QString> DotEnv::get(const QString &key) const {
    auto it = _entries.constFind(key);
    if (it == _entries.constEnd()) return std::nullopt;
    return *it;
}

QString DotEnv::require(const QString &key) const {
    if (auto v = get(key)) return *v;
    throw ConfigError(_fileName, QStringLiteral("key \"%1\" is missing").arg(key));
}

} // namespace orvato
