// Read access to the Windows registry, as far as the program needs it: the
// values of one key, in the order the registry enumerates them. On other
// systems there is no registry; tests give the in-memory one.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

#include "functional_programming_utils/result.h"

namespace orvato {

struct RegistryValue {
    QString name;
    QVariant data; // a QString for text values
};

class WindowsRegistry {
public:
    virtual ~WindowsRegistry() = default;
    // The values of a key under HKEY_LOCAL_MACHINE (the system's registry gives its
    // text values only); an error text when it cannot be opened.
    virtual Result<QList<RegistryValue>> localMachineValues(const QString &key) const = 0;

    // The system's registry on Windows; nullptr elsewhere.
    static std::shared_ptr<WindowsRegistry> system();
};

class InMemoryRegistry final : public WindowsRegistry {
public:
    void setValues(const QString &key, QList<RegistryValue> values) { _keys.insert(key, std::move(values)); }
    Result<QList<RegistryValue>> localMachineValues(const QString &key) const override {
        auto it = _keys.constFind(key);
        if (it == _keys.constEnd()) return Result<QList<RegistryValue>>::err(QStringLiteral("The system cannot find the file specified."));
        return Result<QList<RegistryValue>>::ok(*it);
    }

private:
    QHash<QString, QList<RegistryValue>> _keys;
};

} // namespace orvato
