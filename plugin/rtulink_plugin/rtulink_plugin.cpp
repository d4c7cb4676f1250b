/*
 * Answers getPlatformVersion on the "libmodbus" channel with a text drawn from the Windows
 * version, and other methods with NotImplemented. The C entry point finds or makes the wrapper for
 * the host's registrar handle and passes it to the class, which sets the channel's handler and
 * gives the plug-in to that wrapper. The host's destruction call and a failed registration share
 * one cleanup, which erases the wrapper.
 */
#include "rtulink_plugin.h"
#include "rtulink_plugin_c_api.h"

#include <windows.h>

#include <map>

namespace rtulink_plugin {

namespace {

// At least major.minor, service pack 0; the three fields compare in order.
bool IsWindowsVersionOrGreater(WORD major, WORD minor) {
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.dwMajorVersion = major;
    wanted.dwMinorVersion = minor;
    wanted.wServicePackMajor = 0;
    DWORDLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    // A higher major version settles the comparison: 10.0 is at least 6.1 although its minor
    // version is lower.
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
}

} // namespace

std::string PlatformVersionText() {
    std::string text = "Windows ";
    // The newest version is tested first, since 10.0 would pass the later tests too. A 6.3 system
    // gives "8", and one below 6.1 leaves "Windows " with its trailing space.
    if (IsWindowsVersionOrGreater(10, 0))
        text += "10+";
    else if (IsWindowsVersionOrGreater(6, 2))
        text += "8";
    else if (IsWindowsVersionOrGreater(6, 1))
        text += "7";
    return text;
}

void RtulinkPlugin::RegisterWithRegistrar(orvato::plugin::PluginRegistrar *registrar) {
    orvato::plugin::MethodChannel channel(registrar->messenger(), "libmodbus", &orvato::plugin::StandardMethodCodec::GetInstance());
    auto plugin = std::make_unique<RtulinkPlugin>();
    // The handler keeps a plain pointer, taken before the move below. Moving the unique_ptr
    // changes the owner, not the object's address, so the pointer holds as long as the registrar
    // keeps the plug-in.
    channel.SetMethodCallHandler([plugin = plugin.get()](const auto &call, auto result) {
        plugin->HandleMethodCall(call, std::move(result));
    });
    registrar->AddPlugin(std::move(plugin));
}

void RtulinkPlugin::HandleMethodCall(const orvato::plugin::MethodCall &call,
                                     std::unique_ptr<orvato::plugin::MethodResult> result) {
    if (call.method == "getPlatformVersion")
        result->Success(orvato::plugin::EncodableValue(PlatformVersionText()));
    else
        result->NotImplemented();
}

} // namespace rtulink_plugin

namespace {

// One wrapper per registrar handle; the host's destruction call frees it and
// with it the plug-in.
std::map<OrvatoPluginRegistrar *, std::unique_ptr<orvato::plugin::PluginRegistrar>> &Registrars() {
    static std::map<OrvatoPluginRegistrar *, std::unique_ptr<orvato::plugin::PluginRegistrar>> registrars;
    return registrars;
}

void OnRegistrarDestroyed(OrvatoPluginRegistrar *registrar) {
    // Erasing a handle that is not in the map does nothing, so this also serves a registration
    // that failed before its entry was made.
    orvato::plugin::CatchAtCBoundary("the destruction of", "rtulink_plugin", [&] { Registrars().erase(registrar); });
}

orvato::plugin::PluginRegistrar *RegistrarFor(OrvatoPluginRegistrar *handle) {
    // The lookup inserts an empty slot for a new handle. If making the wrapper throws, that slot
    // remains until the entry point's cleanup erases it; a later call with a known handle reuses
    // its wrapper.
    auto &slot = Registrars()[handle];
    if (!slot) {
        slot = std::make_unique<orvato::plugin::PluginRegistrar>(handle);
        OrvatoPluginRegistrarSetDestructionHandler(handle, &OnRegistrarDestroyed);
    }
    return slot.get();
}

} // namespace

void RtulinkPluginRegisterWithRegistrar(OrvatoPluginRegistrar *registrar) {
    const bool registered = orvato::plugin::CatchAtCBoundary(
        "the registration of", "rtulink_plugin", [&] { rtulink_plugin::RtulinkPlugin::RegisterWithRegistrar(RegistrarFor(registrar)); });
    // Nothing half-registered stays behind.
    if (!registered) OnRegistrarDestroyed(registrar);
}
