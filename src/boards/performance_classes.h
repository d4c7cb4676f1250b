// The performance classes a customer can order for the load-step test, read
// from assets/config/performance_classes.json. Loaded on demand; read-only
// afterwards; any thread.
#pragma once

#include <QList>

#include <optional>

#include "functional_programming_utils/result.h"
#include "model/load_step.h"

namespace orvato {

class AssetBundle;

class PerformanceClasses {
public:
    static inline const QString file = QStringLiteral("assets/config/performance_classes.json");

    // An error naming the file, the class and the key at fault.
    static Result<PerformanceClasses> load(const AssetBundle &assets);
    explicit PerformanceClasses(QList<PerformanceClass> classes) : _classes(std::move(classes)) {}

    // In file order.
    const QList<PerformanceClass> &all() const { return _classes; }
    std::optional<PerformanceClass> find(const QString &name) const;

private:
    QList<PerformanceClass> _classes;
};

} // namespace orvato
