#include "plugins/plugin_loader.h"

#include "utils/logging.h"

#include <QDir>
#include <QLibrary>

namespace orvato {

PluginLoader::PluginLoader() = default;

PluginLoader::~PluginLoader() {
    host_.destroyRegistrars();
    for (auto &library : libraries_) library->unload();
}

QStringList PluginLoader::loadFrom(const QString &folder) {
    QStringList loaded;
    const auto rule = plugin_host::nativePluginFileRule();
    const QString pattern = QString::fromStdString(rule.prefix) + QStringLiteral("*_plugin") + QString::fromStdString(rule.suffix);
    const auto files = QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &file : files) {
        auto skip = [&](const QString &why) {
            qCWarning(lcStartup).noquote() << QStringLiteral("Plug-in %1 skipped: %2").arg(file.fileName(), why);
        };
        auto name = plugin_host::pluginNameOf(file.fileName().toStdString(), rule);
        if (!name) {
            skip(QStringLiteral("the name is not lower-case words joined by '_'"));
            continue;
        }
        auto library = std::make_unique<QLibrary>(file.absoluteFilePath());
        if (!library->load()) {
            skip(library->errorString());
            continue;
        }
        const std::string entryName = plugin_host::entryPointOf(*name);
        auto entry = reinterpret_cast<OrvatoPluginRegisterFunction>(library->resolve(entryName.c_str()));
        if (!entry) {
            skip(QStringLiteral("no export %1").arg(QString::fromStdString(entryName)));
            library->unload();
            continue;
        }
        host_.registerPlugin(*name, entry);
        libraries_.push_back(std::move(library));
        loaded << QString::fromStdString(*name);
        qCInfo(lcStartup).noquote() << QStringLiteral("Plug-in %1 loaded").arg(file.fileName());
    }
    return loaded;
}

} // namespace orvato
