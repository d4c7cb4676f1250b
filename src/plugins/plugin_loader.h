// Loads the native plug-ins found beside the executable into one plug-in host
// for the whole run. A plug-in that fails to load is logged and skipped.
// UI thread only.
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
    // orvato_plugin_host.h); returns the names of those registered.
    QStringList loadFrom(const QString &folder);

    plugin_host::PluginHost &host() { return host_; }

private:
    plugin_host::PluginHost host_;
    std::vector<std::unique_ptr<QLibrary>> libraries_;
};

} // namespace orvato
