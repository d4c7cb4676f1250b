#include "utils/platform/windows_registry.h"

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace orvato {

#ifdef Q_OS_WIN
namespace {

class SystemRegistry final : public WindowsRegistry {
public:
    Result<QList<RegistryValue>> localMachineValues(const QString &key) const override {
        QSettings settings(QStringLiteral("HKEY_LOCAL_MACHINE\\") + key, QSettings::NativeFormat);
        if (settings.status() != QSettings::NoError) return Result<QList<RegistryValue>>::err(QStringLiteral("Cannot open the registry key ") + key);
        QList<RegistryValue> values;
        for (const QString &name : settings.childKeys()) values.append(RegistryValue{name, settings.value(name)});
        return Result<QList<RegistryValue>>::ok(values);
    }
};

} // namespace

std::shared_ptr<WindowsRegistry> WindowsRegistry::system() { return std::make_shared<SystemRegistry>(); }
#else
std::shared_ptr<WindowsRegistry> WindowsRegistry::system() { return nullptr; }
#endif

} // namespace orvato
