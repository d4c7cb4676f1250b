// Answers the "libmodbus" channel's platform version query.
#pragma once

#include "orvato_plugin.h"

#include <memory>
#include <string>

namespace rtulink_plugin {

class RtulinkPlugin : public orvato::plugin::Plugin {
public:
    static void RegisterWithRegistrar(orvato::plugin::PluginRegistrar *registrar);

    RtulinkPlugin() = default;
    ~RtulinkPlugin() override = default;

    void HandleMethodCall(const orvato::plugin::MethodCall &call, std::unique_ptr<orvato::plugin::MethodResult> result);
};

// "Windows " followed by "10+", "8", "7" or nothing, from the running system.
std::string PlatformVersionText();

} // namespace rtulink_plugin
