/*
 * Reads the performance classes from their JSON asset and looks them up by name. load builds each
 * class with limitsFromJson checking its voltage and frequency limits, then checks the list as a
 * whole; a fault leaves as an exception that from_unsafe_fn turns into an error result. A list
 * that comes from load therefore has at least one class and no repeated name.
 */
#include "boards/performance_classes.h"

#include "utils/assets.h"
#include "utils/json_fields.h"

#include <QSet>

namespace orvato {

namespace {

// The limits under key quantity ("voltage"); a bad limit is named as "voltage.recoverySeconds".
QuantityLimits limitsFromJson(const JsonEntry &entry, const QString &quantity) {
    const QJsonValue v = entry.value(quantity);
    // Tested before the type, because an undefined value is not an object either and would get the
    // wrong message.
    if (v.isUndefined()) entry.fail(quantity, QStringLiteral("is missing"));
    if (!v.isObject()) entry.fail(quantity, QStringLiteral("must be a JSON object"));
    const QJsonObject object = v.toObject();
    auto number = [&](const QString &key) {
        const QJsonValue n = object.value(key);
        if (n.isUndefined()) entry.fail(quantity + QLatin1Char('.') + key, QStringLiteral("is missing"));
        if (!n.isDouble()) entry.fail(quantity + QLatin1Char('.') + key, QStringLiteral("must be a number"));
        return n.toDouble();
    };
    const QuantityLimits limits{
        .tolerancePercent = number(QStringLiteral("tolerancePercent")),
        .acceptanceDeviationPercent = number(QStringLiteral("acceptanceDeviationPercent")),
        .rejectionDeviationPercent = number(QStringLiteral("rejectionDeviationPercent")),
        .recoverySeconds = number(QStringLiteral("recoverySeconds")),
    };
    if (const auto problem = findLimitProblem(limits)) entry.fail(quantity + QLatin1Char('.') + problem->key, problem->why);
    return limits;
}

} // namespace

Result<PerformanceClasses> PerformanceClasses::load(const AssetBundle &assets) {
    return Result<PerformanceClasses>::from_unsafe_fn([&] {
        const QString text = assets.requireString(file);
        const QList<PerformanceClass> classes = parseJsonObjects<PerformanceClass>(file, text, [](const JsonEntry &e) {
            const QString name = e.requireString(QStringLiteral("name"));
            // Trimming serves this test alone; the name is stored with any blanks around it, and
            // find compares it exactly.
            if (name.trimmed().isEmpty()) e.fail(QStringLiteral("name"), QStringLiteral("must not be empty"));
            e.optionalString(QStringLiteral("description"));
            return PerformanceClass{.name = name,
                                    .voltage = limitsFromJson(e, QStringLiteral("voltage")),
                                    .frequency = limitsFromJson(e, QStringLiteral("frequency"))};
        });
        if (classes.isEmpty()) throw ConfigError(file, QStringLiteral("no performance class is given"));
        QSet<QString> names;
        for (qsizetype i = 0; i < classes.size(); ++i) {
            // find returns the first match, so a second class of the same name could not be
            // reached. The index counts from 0: a repeat in the third entry is reported as entry
            // 2.
            if (names.contains(classes[i].name))
                throw ConfigError(file, QStringLiteral("entry %1 (\"%2\"): key \"name\": appears twice").arg(i).arg(classes[i].name));
            names.insert(classes[i].name);
        }
        return PerformanceClasses(classes);
    });
}

std::optional<PerformanceClass> PerformanceClasses::find(const QString &name) const {
    for (const PerformanceClass &c : _classes)
        if (c.name == name) return c;
    return std::nullopt;
}

} // namespace orvato
