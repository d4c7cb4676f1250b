// C++ helpers for writing a plug-in against the C host interface: the
// registrar, its messenger and method channels with the standard codec.
// Header-only, no Qt; every plug-in compiles its own copy.
//
// No C++ exception may leave through a function the host calls (the plug-in's
// export, its destruction handler, its message handlers): the host may be built
// by another compiler. The messenger and channels here keep that rule for
// message handlers; a plug-in keeps it for its own exports with CatchAtCBoundary.
#pragma once

#include "orvato_method_codec.h"
#include "orvato_plugin_host.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvato::plugin {

using codec::ByteList;
using codec::EncodableValue;
using codec::MethodCall;
using codec::StandardMethodCodec;

class Plugin {
public:
    virtual ~Plugin() = default;
};

// Runs body; an exception out of it stops here and its text goes to standard
// error as "Uncaught exception in <where> <name>: <text>". False when one did.
template <typename F> bool CatchAtCBoundary(const char *where, const char *name, F &&body) noexcept {
    try {
        body();
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Uncaught exception in %s %s: %s\n", where, name, e.what());
    } catch (...) {
        std::fprintf(stderr, "Uncaught exception in %s %s: one that is no std::exception\n", where, name);
    }
    return false;
}

// The error code of the envelope that answers a call whose handler threw.
constexpr const char *kUncaughtExceptionCode = "uncaught_exception";

// Answers one method call; the first answer counts, later ones are ignored.
class MethodResult {
public:
    virtual ~MethodResult() = default;
    virtual void Success(const EncodableValue &result = EncodableValue()) = 0;
    virtual void Error(const std::string &code, const std::optional<std::string> &message = std::nullopt,
                       const EncodableValue &details = EncodableValue()) = 0;
    virtual void NotImplemented() = 0;
};

class BinaryMessenger {
public:
    using Reply = std::function<void(const ByteList &)>;
    using Handler = std::function<void(const uint8_t *message, size_t size, Reply reply)>;

    explicit BinaryMessenger(OrvatoMessenger *messenger) : messenger_(messenger) {}
    BinaryMessenger(const BinaryMessenger &) = delete;
    BinaryMessenger &operator=(const BinaryMessenger &) = delete;
    // Takes its handlers back so that the host never calls into freed code.
    ~BinaryMessenger() {
        for (const auto &entry : handlers_) OrvatoMessengerSetMessageHandler(messenger_, entry.first.c_str(), nullptr, nullptr);
    }

    void SetMessageHandler(const std::string &channel, Handler handler) {
        if (!handler) {
            OrvatoMessengerSetMessageHandler(messenger_, channel.c_str(), nullptr, nullptr);
            handlers_.erase(channel);
            return;
        }
        auto &slot = handlers_[channel];
        slot = std::make_unique<Handler>(std::move(handler));
        OrvatoMessengerSetMessageHandler(messenger_, channel.c_str(), &BinaryMessenger::dispatch, slot.get());
    }

private:
    static void dispatch(OrvatoMessenger *messenger, const char *channel, const uint8_t *message, size_t size,
                         OrvatoResponseHandle *response, void *userData) noexcept {
        // The host's handle is answered once: the first answer counts, a later one
        // would reach a handle that is gone (or another message's, at its address).
        std::shared_ptr<bool> answered;
        const bool handled = CatchAtCBoundary("the handler of channel", channel ? channel : "?", [&] {
            answered = std::make_shared<bool>(false);
            Reply reply = [messenger, response, answered](const ByteList &bytes) {
                if (*answered) return;
                *answered = true;
                OrvatoMessengerSendResponse(messenger, response, bytes.data(), bytes.size());
            };
            (*static_cast<Handler *>(userData))(message, size, std::move(reply));
        });
        if (handled || (answered && *answered)) return;
        // Nobody answered: an empty answer still frees the host's handle.
        if (answered) *answered = true;
        OrvatoMessengerSendResponse(messenger, response, nullptr, 0);
    }

    OrvatoMessenger *messenger_;
    std::map<std::string, std::unique_ptr<Handler>> handlers_;
};

namespace detail {

// One call's answer, shared by its MethodResult and the channel that dispatched
// it, so that the channel can still answer when the handler throws.
struct PendingReply {
    explicit PendingReply(BinaryMessenger::Reply r) : reply(std::move(r)) {}

    void send(const ByteList &bytes) {
        if (!reply) return;
        auto r = std::move(reply);
        reply = nullptr;
        r(bytes);
    }

    BinaryMessenger::Reply reply;
    bool dispatching = false; // the handler is running
};

class ReplyResult : public MethodResult {
public:
    explicit ReplyResult(std::shared_ptr<PendingReply> pending)
        : pending_(std::move(pending)), exceptionsAtStart_(std::uncaught_exceptions()) {}
    // An unanswered call still releases the host's handle; a result dropped by
    // an exception leaving the handler leaves the answer to the channel, which
    // knows the error.
    ~ReplyResult() override {
        if (pending_->dispatching && std::uncaught_exceptions() > exceptionsAtStart_) return;
        pending_->send({});
    }

    void Success(const EncodableValue &result) override { pending_->send(StandardMethodCodec::EncodeSuccessEnvelope(result)); }
    void Error(const std::string &code, const std::optional<std::string> &message, const EncodableValue &details) override {
        pending_->send(StandardMethodCodec::EncodeErrorEnvelope(code, message, details));
    }
    void NotImplemented() override { pending_->send(StandardMethodCodec::EncodeNotImplementedEnvelope()); }

private:
    std::shared_ptr<PendingReply> pending_;
    int exceptionsAtStart_;
};

} // namespace detail

class MethodChannel {
public:
    using Handler = std::function<void(const MethodCall &call, std::unique_ptr<MethodResult> result)>;

    MethodChannel(BinaryMessenger *messenger, std::string name, const StandardMethodCodec *codec)
        : messenger_(messenger), name_(std::move(name)), codec_(codec) {}

    const std::string &name() const { return name_; }

    // The handler stays with the messenger after the channel object is gone.
    void SetMethodCallHandler(Handler handler) {
        if (!handler) {
            messenger_->SetMessageHandler(name_, nullptr);
            return;
        }
        messenger_->SetMessageHandler(
            name_, [name = name_, codec = codec_, handler = std::move(handler)](const uint8_t *message, size_t size,
                                                                                BinaryMessenger::Reply reply) {
                auto call = codec->DecodeMethodCall(message, size);
                if (!call) {
                    std::cerr << "Unable to construct method call from message on channel " << name << std::endl;
                    reply({});
                    return;
                }
                auto pending = std::make_shared<detail::PendingReply>(std::move(reply));
                pending->dispatching = true;
                std::optional<std::string> thrown;
                try {
                    handler(*call, std::make_unique<detail::ReplyResult>(pending));
                } catch (const std::exception &e) {
                    thrown = e.what();
                } catch (...) {
                    thrown = "an exception that is no std::exception";
                }
                pending->dispatching = false;
                if (thrown) {
                    pending->send(StandardMethodCodec::EncodeErrorEnvelope(kUncaughtExceptionCode, thrown));
                    return;
                }
                // A result the handler dropped while it caught an exception of its own has not answered.
                if (pending.use_count() == 1) pending->send({});
            });
    }

private:
    BinaryMessenger *messenger_;
    std::string name_;
    const StandardMethodCodec *codec_;
};

// The plug-in's view of its registrar; owns the plug-ins handed to it.
class PluginRegistrar {
public:
    explicit PluginRegistrar(OrvatoPluginRegistrar *registrar)
        : registrar_(registrar), messenger_(std::make_unique<BinaryMessenger>(OrvatoPluginRegistrarGetMessenger(registrar))) {}
    PluginRegistrar(const PluginRegistrar &) = delete;
    PluginRegistrar &operator=(const PluginRegistrar &) = delete;
    ~PluginRegistrar() {
        // Channels first: no message may reach a plug-in being destroyed.
        messenger_.reset();
        plugins_.clear();
    }

    OrvatoPluginRegistrar *handle() const { return registrar_; }
    BinaryMessenger *messenger() const { return messenger_.get(); }
    void AddPlugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

private:
    OrvatoPluginRegistrar *registrar_;
    std::unique_ptr<BinaryMessenger> messenger_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

} // namespace orvato::plugin
