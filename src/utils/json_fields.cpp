/*
 * Turns JSON configuration text into typed values or a ConfigError. parseJsonArray checks the
 * document's outer shape, and JsonEntry's readers then check one key each, first for presence and
 * then for type. They all report through fail, which throws, so the code after a failed check
 * never runs with a bad value. jsonValueText goes the other way and renders a decoded value for
 * display.
 */
#include "utils/json_fields.h"

#include "utils/formatter.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace orvato {

void JsonEntry::fail(const QString &key, const QString &why) const {
    throw ConfigError(_file, QStringLiteral("%1: key \"%2\": %3").arg(_entry, key, why));
}

QString JsonEntry::requireString(const QString &key) const {
    const QJsonValue v = _object.value(key);
    // Undefined means the key is absent. An explicit null is not undefined, so it falls to the
    // next test and is reported as a wrong type.
    if (v.isUndefined()) fail(key, QStringLiteral("is missing"));
    if (!v.isString()) fail(key, QStringLiteral("must be a text"));
    return v.toString();
}

qint64 JsonEntry::requireInt(const QString &key) const {
    const QJsonValue v = _object.value(key);
    if (v.isUndefined()) fail(key, QStringLiteral("is missing"));
    const double d = v.toDouble();
    if (!v.isDouble() || std::trunc(d) != d || std::fabs(d) > 9.007199254740992e15) fail(key, QStringLiteral("must be an integer"));
    return qint64(d);
}

double JsonEntry::requireDouble(const QString &key) const {
    const QJsonValue v = _object.value(key);
    if (v.isUndefined()) fail(key, QStringLiteral("is missing"));
    if (!v.isDouble()) fail(key, QStringLiteral("must be a number"));
    return v.toDouble();
}

std::optional<QString> JsonEntry::optionalString(const QString &key) const {
    const QJsonValue v = _object.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) fail(key, QStringLiteral("must be a text when present"));
    return v.toString();
}

QJsonArray parseJsonArray(const QString &file, const QString &text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Tested before the array check, since a failed parse leaves an empty document that would be
    // blamed on its top level. The offset counts UTF-8 bytes, not characters.
    if (error.error != QJsonParseError::NoError)
        throw ConfigError(file, QStringLiteral("malformed JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    if (!doc.isArray()) throw ConfigError(file, QStringLiteral("the top level must be a JSON array"));
    return doc.array();
}

QString jsonValueText(const QJsonValue &v) {
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // JSON integers decode to whole numbers and print without a fraction.
        if (std::trunc(d) == d && std::fabs(d) < 9.007199254740992e15) return QString::number(qint64(d));
        return shortestDoubleText(d);
    }
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array: {
        QStringList parts;
        for (const QJsonValue &e : v.toArray()) parts << jsonValueText(e);
        return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    case QJsonValue::Object: {
        QStringList parts;
        const QJsonObject o = v.toObject();
        // QJsonObject iterates in key order, so the text does not depend on the order in the file:
        // {"b":1,"a":[true,null]} gives {a: [true, null], b: 1}.
        for (auto it = o.begin(); it != o.end(); ++it) parts << it.key() + QLatin1String(": ") + jsonValueText(it.value());
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    }
    return QString();
}

} // namespace orvato
