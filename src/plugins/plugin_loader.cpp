/*
 * Finds plug-in files in a folder, loads each library, looks up its registration function and
 * hands that to the plug-in host. A file that fails a step is logged and left out, and the loop
 * goes on with the next one. The library and its name are recorded only after registration, and
 * the names persist between calls, so an earlier folder wins over a later one.
 */
#include "plugins/plugin_loader.h"

#include "utils/logging.h"

#include <QDir>
#include <QLibrary>

// Set by the build from the install layout (src/CMakeLists.txt); this default
// only serves builds that do not set it.
#ifndef ORVATO_PLUGIN_DIR_FROM_BIN
#define ORVATO_PLUGIN_DIR_FROM_BIN "../lib/orvato/plugins"
#endif

namespace orvato {

PluginLoader::PluginLoader() = default;

PluginLoader::~PluginLoader() {
    host_.destroyRegistrars();
    // Destroying a QLibrary does not unload it, hence the explicit call.
    for (auto &library : libraries_) library->unload();
}

QStringList PluginLoader::loadFrom(const QString &folder) {
    QStringList loaded;
    const auto rule = plugin_host::nativePluginFileRule();
    const QString pattern = QString::fromStdString(rule.prefix) + QStringLiteral("*_plugin") + QString::fromStdString(rule.suffix);
    // Sorting by name gives a repeatable load order. A folder that does not exist yields an empty
    // list, so nothing is loaded and no warning is logged.
    const auto files = QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &file : files) {
        auto skip = [&](const QString &why) {
            qCWarning(lcStartup).noquote() << QStringLiteral("Plug-in %1 skipped: %2").arg(file.fileName(), why);
        };
        // The wildcard above is only a coarse filter; this check also yields the bare name from
        // which the entry point is derived.
        auto name = plugin_host::pluginNameOf(file.fileName().toStdString(), rule);
        if (!name) {
            skip(QStringLiteral("the name is not lower-case words joined by '_'"));
            continue;
        }
        // Two host registrations of one name would fight over its channels.
        if (names_.contains(QString::fromStdString(*name))) {
            skip(QStringLiteral("a plug-in of that name is loaded already"));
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
            // The QLibrary object goes away at the end of this pass, but the library would stay
            // mapped without this call.
            library->unload();
            continue;
        }
        host_.registerPlugin(*name, entry);
        // Kept for the destructor, which unloads it after the host has destroyed its registrars.
        libraries_.push_back(std::move(library));
        names_ << QString::fromStdString(*name);
        loaded << QString::fromStdString(*name);
        qCInfo(lcStartup).noquote() << QStringLiteral("Plug-in %1 loaded").arg(file.fileName());
    }
    return loaded;
}

QStringList PluginLoader::defaultFolders(const QString &executableDir) {
    QStringList folders{QDir::cleanPath(executableDir)};
    // cleanPath resolves the "..", so with the default setting /opt/app/bin leads to
    // /opt/app/lib/orvato/plugins. Both paths are cleaned, which lets the comparison below drop
    // the second when they are the same folder.
    const QString installed = QDir::cleanPath(QDir(executableDir).filePath(QStringLiteral(ORVATO_PLUGIN_DIR_FROM_BIN)));
    if (!folders.contains(installed)) folders << installed;
    return folders;
}

} // namespace orvato
