/*
 * Carries byte messages between the application and its plug-ins through a table of C functions.
 * Registering a plug-in builds a registrar with its messenger, and the entry point can then use
 * the table to put handlers into one map keyed by channel. A message from either side goes through
 * Impl::send, which parks the reply in pending and gives the handler a raw handle; Impl::respond
 * takes the entry out again and runs the reply. The maps have no lock, so calls, replies and
 * teardown must share one thread.
 */
#include "orvato_plugin_host_core.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <map>

// The C structs a plug-in sees are the first part of ours, so every host call
// finds its way back from the handle it is given.
struct OrvatoResponseHandle {
    orvato::plugin_host::PluginHost::Reply reply;
    uint64_t serial = 0; // tells a later handle at the same address apart
};

namespace orvato::plugin_host {

namespace {

// No exception crosses the C interface in either direction: one out of a
// plug-in's function, or out of ours while a plug-in called it, stops here and
// its text goes to standard error. False when one did.
template <typename F> bool contained(const char *where, const char *name, F &&body) noexcept {
    try {
        body();
        return true;
    } catch (const std::exception &e) {
        // The name may be empty, which also drops the space before it, but not null, because it is
        // dereferenced here.
        std::fprintf(stderr, "[PluginHost] exception in %s%s%s: %s\n", where, *name ? " " : "", name, e.what());
    } catch (...) {
        std::fprintf(stderr, "[PluginHost] exception in %s%s%s, one that is no std::exception\n", where, *name ? " " : "", name);
    }
    return false;
}

struct Registrar;

// registerPlugin sets both pointers before the entry point runs. The host leads to the maps, and
// the owner tells dropHandlersOf whose channels to remove.
struct Messenger : OrvatoMessenger {
    PluginHost::Impl *host = nullptr;
    Registrar *owner = nullptr;
};

// Held by unique_ptr, so its address and that of the messenger inside it stay the same while the
// vector of registrars grows.
struct Registrar : OrvatoPluginRegistrar {
    std::string name;
    Messenger messenger;
    OrvatoRegistrarDestructionHandler onDestroyed = nullptr;
};

struct Handler {
    OrvatoMessageHandler function;
    void *userData;
    Messenger *messenger;
};

} // namespace

struct PluginHost::Impl {
    OrvatoPluginHostApi api{};
    std::vector<std::unique_ptr<Registrar>> registrars;
    std::map<std::string, Handler> handlers;
    // Owns the handles still waiting for an answer, keyed by their own address, so respond can
    // look up a plug-in's pointer without dereferencing it.
    std::map<OrvatoResponseHandle *, std::unique_ptr<OrvatoResponseHandle>> pending;
    uint64_t serials = 0;

    void send(const std::string &channel, const uint8_t *message, size_t size, Reply reply) {
        auto it = handlers.find(channel);
        if (it == handlers.end()) {
            if (reply) reply({});
            return;
        }
        auto handle = std::make_unique<OrvatoResponseHandle>();
        handle->reply = std::move(reply);
        handle->serial = ++serials;
        auto *raw = handle.get();
        const uint64_t serial = handle->serial;
        // Must come before the handler runs: it may answer at once, and respond has to find the
        // entry.
        pending.emplace(raw, std::move(handle));
        Handler h = it->second; // the handler may replace itself while it runs
        if (contained("the handler of channel", channel.c_str(), [&] { h.function(h.messenger, channel.c_str(), message, size, raw, h.userData); }))
            return;
        // Its message may still wait for an answer: an empty one frees it.
        auto left = pending.find(raw);
        // A handler may answer and then throw. If serial 4 was answered and freed, a nested send
        // may have put serial 5 at the same address; the mismatch then leaves 5 waiting.
        if (left != pending.end() && left->second->serial == serial) respond(raw, nullptr, 0);
    }

    bool respond(OrvatoResponseHandle *response, const uint8_t *data, size_t size) {
        auto it = pending.find(response);
        if (it == pending.end()) return false;
        // Taken out before the reply runs, so a second answer to the same handle gets false, and a
        // reply that sends again meets a map already up to date.
        auto handle = std::move(it->second);
        pending.erase(it);
        if (handle->reply) handle->reply(Bytes(data, data + size));
        return true;
    }

    void dropHandlersOf(const Registrar *registrar) {
        for (auto it = handlers.begin(); it != handlers.end();)
            it = it->second.messenger->owner == registrar ? handlers.erase(it) : std::next(it);
    }

    // The cast is unchecked: it holds only for pointers to registrars made by registerPlugin.
    static Registrar *registrarOf(OrvatoPluginRegistrar *r) { return static_cast<Registrar *>(r); }
    static Messenger *messengerOf(OrvatoMessenger *m) { return static_cast<Messenger *>(m); }

    // The functions of the table a plug-in calls.
    static OrvatoMessenger *getMessenger(OrvatoPluginRegistrar *r) noexcept { return &registrarOf(r)->messenger; }
    static void setDestructionHandler(OrvatoPluginRegistrar *r, OrvatoRegistrarDestructionHandler handler) noexcept {
        registrarOf(r)->onDestroyed = handler;
    }
    static void setMessageHandler(OrvatoMessenger *m, const char *channel, OrvatoMessageHandler function, void *userData) noexcept {
        auto *messenger = messengerOf(m);
        if (!channel) return;
        // A channel has one handler: setting it again replaces the former one, and a null function
        // removes it. Storing may allocate and throw, hence the wrapper.
        contained("setting the handler of channel", channel, [&] {
            if (function)
                messenger->host->handlers[channel] = Handler{function, userData, messenger};
            else
                messenger->host->handlers.erase(channel);
        });
    }
    // False as well when the answer did not reach the host's side whole.
    static bool sendResponse(OrvatoMessenger *m, OrvatoResponseHandle *response, const uint8_t *data, size_t size) noexcept {
        bool answered = false;
        // The wrapper stands left of &&, so answered is read after respond has set it. An unknown
        // or already answered handle gives false.
        return contained("answering a message", "", [&] { answered = messengerOf(m)->host->respond(response, size ? data : nullptr, size); }) && answered;
    }
    static void sendMessage(OrvatoMessenger *m, const char *channel, const uint8_t *message, size_t size,
                            OrvatoReplyCallback reply, void *userData) noexcept {
        if (!channel) return;
        // Shared with the reply lambda, which may outlive this call. It is set before the
        // plug-in's callback runs, so a callback that throws is not called a second time below; it
        // stays null if its own allocation fails.
        std::shared_ptr<bool> replied;
        const bool sent = contained("sending on channel", channel, [&] {
            replied = std::make_shared<bool>(false);
            messengerOf(m)->host->send(channel, message, size, [reply, userData, replied](const Bytes &bytes) {
                *replied = true;
                if (reply) reply(bytes.data(), bytes.size(), userData);
            });
        });
        // The plug-in still hears back, with nothing: nobody answered.
        if (!sent && reply && !(replied && *replied)) reply(nullptr, 0, userData);
    }
};

PluginHost::PluginHost() : impl_(std::make_unique<Impl>()) {
    impl_->api.abi_version = ORVATO_PLUGIN_HOST_ABI_VERSION;
    impl_->api.registrar_get_messenger = &Impl::getMessenger;
    impl_->api.registrar_set_destruction_handler = &Impl::setDestructionHandler;
    impl_->api.messenger_set_message_handler = &Impl::setMessageHandler;
    impl_->api.messenger_send_response = &Impl::sendResponse;
    impl_->api.messenger_send = &Impl::sendMessage;
}

PluginHost::~PluginHost() { destroyRegistrars(); }

void PluginHost::registerPlugin(const std::string &name, OrvatoPluginRegisterFunction entry) {
    auto registrar = std::make_unique<Registrar>();
    registrar->api = &impl_->api;
    registrar->name = name;
    registrar->messenger.api = &impl_->api;
    registrar->messenger.host = impl_.get();
    registrar->messenger.owner = registrar.get();
    auto *raw = registrar.get();
    // Stored before the entry point runs and kept even if that throws, so channels set up to then
    // are still removed by destroyRegistrars.
    impl_->registrars.push_back(std::move(registrar));
    contained("the registration of plug-in", name.c_str(), [&] { entry(raw); });
}

void PluginHost::send(const std::string &channel, const uint8_t *message, size_t size, Reply reply) {
    impl_->send(channel, message, size, std::move(reply));
}

std::optional<Bytes> PluginHost::sendNow(const std::string &channel, const Bytes &message) {
    // Shared: an answer that comes after we return must not write into our frame.
    auto answer = std::make_shared<std::optional<Bytes>>();
    // A channel without a handler gives a present but empty Bytes; nullopt means that no answer
    // came before send returned.
    send(channel, message.data(), message.size(), [answer](const Bytes &reply) { *answer = reply; });
    return *answer;
}

bool PluginHost::hasHandler(const std::string &channel) const { return impl_->handlers.count(channel) != 0; }
size_t PluginHost::handlerCount() const { return impl_->handlers.size(); }
size_t PluginHost::registrarCount() const { return impl_->registrars.size(); }
size_t PluginHost::pendingResponseCount() const { return impl_->pending.size(); }

void PluginHost::destroyRegistrars() {
    while (!impl_->registrars.empty()) {
        // Off the list but still alive, with its channels in place, while its destruction handler
        // runs.
        auto registrar = std::move(impl_->registrars.back());
        impl_->registrars.pop_back();
        if (registrar->onDestroyed)
            contained("the destruction handler of plug-in", registrar->name.c_str(), [&] { registrar->onDestroyed(registrar.get()); });
        // Must precede the end of this pass, which frees the registrar: the comparison reads the
        // owner through each handler's messenger.
        impl_->dropHandlersOf(registrar.get());
    }
    // Answers nobody will send any more; their callers get nothing.
    impl_->pending.clear();
}

PluginFileRule nativePluginFileRule() {
#if defined(_WIN32)
    return {"", ".dll"};
#else
    return {"lib", ".so"};
#endif
}

std::optional<std::string> pluginNameOf(const std::string &fileName, const PluginFileRule &rule) {
    const std::string tail = "_plugin" + rule.suffix;
    // Keeps the subtractions below from wrapping and the name from being empty. With no prefix and
    // ".dll", "rtulink_plugin.dll" has 18 characters and the tail 11, which leaves 7 for
    // "rtulink".
    if (fileName.size() <= rule.prefix.size() + tail.size()) return std::nullopt;
    if (fileName.compare(0, rule.prefix.size(), rule.prefix) != 0) return std::nullopt;
    if (fileName.compare(fileName.size() - tail.size(), tail.size(), tail) != 0) return std::nullopt;
    std::string name = fileName.substr(rule.prefix.size(), fileName.size() - rule.prefix.size() - tail.size());
    // Lower-case words joined by single '_': anything else has no entry point name.
    bool wordStart = true;
    for (char c : name) {
        if (c == '_') {
            // Still at a word start means a leading or doubled '_', as in "io__bus"; the check
            // after the loop catches a trailing one.
            if (wordStart) return std::nullopt;
            wordStart = true;
            continue;
        }
        if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)))) return std::nullopt;
        wordStart = false;
    }
    if (wordStart) return std::nullopt;
    return name;
}

// Drops each '_' and raises the letter after it: "io_bus" gives
// "IoBusPluginRegisterWithRegistrar". A digit at a word start stays as it is.
std::string entryPointOf(const std::string &pluginName) {
    std::string out;
    bool upper = true;
    for (char c : pluginName) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out + "PluginRegisterWithRegistrar";
}

} // namespace orvato::plugin_host
