// A plug-in for the loader's tests, on the channel "echo_test":
//   "echo"        succeeds with its argument
//   "fail"        answers the error "bad_call" with its argument as details
//   "answerLater" keeps its answer until the next "flush"
//   "throw"       throws std::runtime_error("asked to throw")
//   "throwOther"  throws an int
//   "answerThenThrow"   succeeds with "answered", then throws
//   "keepThenThrow"     keeps its answer until the next "flush", then throws
//   "dropWhileCatching" lets its answer go inside a try it catches itself
//   anything else is not implemented.
#include "orvato_plugin.h"

#include <map>
#include <stdexcept>

namespace {

int liveCount = 0;

class EchoTestPlugin : public orvato::plugin::Plugin {
public:
    EchoTestPlugin() { ++liveCount; }
    ~EchoTestPlugin() override { --liveCount; }

    void handle(const orvato::plugin::MethodCall &call, std::unique_ptr<orvato::plugin::MethodResult> result) {
        if (call.method == "echo") {
            result->Success(call.arguments);
        } else if (call.method == "fail") {
            result->Error("bad_call", "asked to fail", call.arguments);
        } else if (call.method == "answerLater") {
            later_.push_back(std::move(result));
        } else if (call.method == "throw") {
            throw std::runtime_error("asked to throw");
        } else if (call.method == "throwOther") {
            throw 42;
        } else if (call.method == "answerThenThrow") {
            result->Success("answered");
            throw std::runtime_error("asked to throw");
        } else if (call.method == "keepThenThrow") {
            later_.push_back(std::move(result));
            throw std::runtime_error("asked to throw");
        } else if (call.method == "dropWhileCatching") {
            try {
                auto dropped = std::move(result);
                throw std::runtime_error("caught at once");
            } catch (const std::runtime_error &) {
            }
        } else if (call.method == "flush") {
            for (auto &later : later_) later->Success("late");
            later_.clear();
            result->Success();
        } else {
            result->NotImplemented();
        }
    }

private:
    std::vector<std::unique_ptr<orvato::plugin::MethodResult>> later_;
};

std::map<OrvatoPluginRegistrar *, std::unique_ptr<orvato::plugin::PluginRegistrar>> registrars;

void onRegistrarDestroyed(OrvatoPluginRegistrar *registrar) {
    orvato::plugin::CatchAtCBoundary("the destruction of", "echo_test_plugin", [&] { registrars.erase(registrar); });
}

} // namespace

extern "C" ORVATO_PLUGIN_EXPORT void EchoTestPluginRegisterWithRegistrar(OrvatoPluginRegistrar *handle) {
    const bool registered = orvato::plugin::CatchAtCBoundary("the registration of", "echo_test_plugin", [&] {
        auto &registrar = registrars[handle];
        registrar = std::make_unique<orvato::plugin::PluginRegistrar>(handle);
        OrvatoPluginRegistrarSetDestructionHandler(handle, &onRegistrarDestroyed);
        orvato::plugin::MethodChannel channel(registrar->messenger(), "echo_test", &orvato::plugin::StandardMethodCodec::GetInstance());
        auto plugin = std::make_unique<EchoTestPlugin>();
        channel.SetMethodCallHandler([p = plugin.get()](const auto &call, auto result) { p->handle(call, std::move(result)); });
        registrar->AddPlugin(std::move(plugin));
    });
    // Nothing half-registered stays behind.
    if (!registered) onRegistrarDestroyed(handle);
}

// How many plug-in objects live: the test's view of the destruction handler.
extern "C" ORVATO_PLUGIN_EXPORT int EchoTestPluginLiveCount() { return liveCount; }
