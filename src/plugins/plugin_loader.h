// Loads the native plug-ins found beside the executable, then those of the
// installed plug-in folder, into one plug-in host for the whole run. A plug-in
// that fails to load is logged and skipped. UI thread only.
#pragma once

#include "orvato_plugin_host_core.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLibrary;

namespace orvato {

class PluginLoader {
public:
    PluginLoader();
    // Plug-ins are told first, while their code is still mapped; then unloaded.
    ~PluginLoader();
    PluginLoader(const PluginLoader &) = delete;
    PluginLoader &operator=(const PluginLoader &) = delete;

    // Registers every plug-in file of `folder` (naming rule in
    // orvato_plugin_host.h); returns the names of those registered. A name
    // registered already, from an earlier folder, is skipped.
    QStringList loadFrom(const QString &folder);

    // Where to look, in order: `executableDir` itself (a build tree, a copy
    // run in place), then the plug-in folder of the installed layout, found
    // from `executableDir` so that a relocated install still finds it.
    static QStringList defaultFolders(const QString &executableDir);

    plugin_host::PluginHost &host() { return host_; }

private:
    plugin_host::PluginHost host_;
    std::vector<std::unique_ptr<QLibrary>> libraries_;
    QStringList names_;
};

} // namespace orvato
