// The host's side of the plug-in interface: registrars, their messengers and
// the channel table. Plain C++ without Qt or any loader, so that the
// application and the Windows test host run the very same code; finding and
// loading the libraries is the caller's part. One thread only.
#pragma once

#include "orvato_plugin_host.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvato::plugin_host {

using Bytes = std::vector<uint8_t>;

// Where plug-in files are looked for and how they are named (see orvato_plugin_host.h).
struct PluginFileRule {
    std::string prefix; // "lib" on Linux, "" on Windows
    std::string suffix; // ".so" or ".dll"
};
PluginFileRule nativePluginFileRule();

// The plug-in name of a file ("rtulink" for "rtulink_plugin.dll"), or nothing
// when the file is not named like a plug-in.
std::optional<std::string> pluginNameOf(const std::string &fileName, const PluginFileRule &rule);
// "rtulink" gives "RtulinkPluginRegisterWithRegistrar".
std::string entryPointOf(const std::string &pluginName);

class PluginHost {
public:
    using Reply = std::function<void(const Bytes &reply)>;

    PluginHost();
    ~PluginHost(); // destroys the registrars still alive
    PluginHost(const PluginHost &) = delete;
    PluginHost &operator=(const PluginHost &) = delete;

    // Gives the plug-in a registrar of its own and calls its entry point.
    void registerPlugin(const std::string &name, OrvatoPluginRegisterFunction entry);

    // The reply may come later, when the handler answers later; a channel
    // without a handler answers empty at once.
    void send(const std::string &channel, const uint8_t *message, size_t size, Reply reply);
    // The reply of a handler that answers before returning; nothing otherwise.
    std::optional<Bytes> sendNow(const std::string &channel, const Bytes &message);

    bool hasHandler(const std::string &channel) const;
    size_t handlerCount() const;
    size_t registrarCount() const;
    size_t pendingResponseCount() const;

    // Newest first: each registrar's destruction handler, then its channels go.
    // Call before unloading the libraries.
    void destroyRegistrars();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace orvato::plugin_host
