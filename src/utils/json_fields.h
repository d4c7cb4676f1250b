// Typed reads of decoded JSON configuration entries. A wrong or missing key
// throws ConfigError naming the file, the entry and the key. Start-up only.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

namespace orvato {

class JsonEntry {
public:
    JsonEntry(const QJsonObject &object, QString file, QString entry)
        : _object(object), _file(std::move(file)), _entry(std::move(entry)) {}

    QString requireString(const QString &key) const;
    qint64 requireInt(const QString &key) const;
    double requireDouble(const QString &key) const;
    // Absent or null gives nullopt; any other non-text value fails.
    std::optional<QString> optionalString(const QString &key) const;
    bool has(const QString &key) const { return _object.contains(key); }
    QJsonValue value(const QString &key) const { return _object.value(key); }

    [[noreturn]] void fail(const QString &key, const QString &why) const;

private:
    QJsonObject _object;
    QString _file;
    QString _entry;
};

// Decodes text as a JSON array; throws ConfigError naming file on malformed JSON
// or a top level that is not an array.
QJsonArray parseJsonArray(const QString &file, const QString &text);

// Every element of a JSON array must be an object; fn builds one item from it.
// Entries are named by position (and by "name" when they have one) in errors.
template <typename T>
QList<T> parseJsonObjects(const QString &file, const QString &text, const std::function<T(const JsonEntry &)> &fn);

// The JSON value as display text: texts bare, whole numbers without a fraction,
// other numbers in shortest round-trip text, lists as [a, b] and objects as {key: value}.
QString jsonValueText(const QJsonValue &v);

} // namespace orvato

#include "utils/config_error.h"

namespace orvato {

template <typename T>
QList<T> parseJsonObjects(const QString &file, const QString &text, const std::function<T(const JsonEntry &)> &fn) {
    const QJsonArray array = parseJsonArray(file, text);
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue v = array.at(i);
        QString entry = QStringLiteral("entry %1").arg(i);
        if (!v.isObject()) throw ConfigError(file, entry + QLatin1String(": not a JSON object"));
        const QJsonObject object = v.toObject();
        if (object.value(QLatin1String("name")).isString()) entry += QStringLiteral(" (\"%1\")").arg(object.value(QLatin1String("name")).toString());
        else if (object.value(QLatin1String("mnemonic")).isString()) entry += QStringLiteral(" (\"%1\")").arg(object.value(QLatin1String("mnemonic")).toString());
        out.append(fn(JsonEntry(object, file, entry)));
    }
    return out;
}

} // namespace orvato
