#include "utils/platform/windows_registry.h"

#ifdef Q_OS_WIN
#include "utils/platform/registry_values_win32.h"
#endif

namespace orvato {

#ifdef Q_OS_WIN
namespace {

// Through the system's own calls: QSettings reads the backslashes in value
// names such as "\Device\VCP0" as groups and lists no such value at all.
class SystemRegistry final : public WindowsRegistry {
public:
    Result<QList<RegistryValue>> localMachineValues(const QString &key) const override {
        const auto read = readLocalMachineValues(key.toStdWString());
        if (!read) return Result<QList<RegistryValue>>::err(QStringLiteral("Cannot open the registry key ") + key);
        QList<RegistryValue> values;
        values.reserve(qsizetype(read->size()));
        // A value that is not text keeps no data: the caller refuses it by its type.
        for (const auto &[name, data] : *read)
            values.append(RegistryValue{QString::fromStdWString(name), data ? QVariant(QString::fromStdWString(*data)) : QVariant()});
        return Result<QList<RegistryValue>>::ok(values);
    }
};

} // namespace

std::shared_ptr<WindowsRegistry> WindowsRegistry::system() { return std::make_shared<SystemRegistry>(); }
#else
std::shared_ptr<WindowsRegistry> WindowsRegistry::system() { return nullptr; }
#endif

} // namespace orvato
