// C++ helpers for writing a plug-in against the C host interface: the
// registrar, its messenger and method channels with the standard codec.
// Header-only, no Qt; every plug-in compiles its own copy.
#pragma once

#include "orvato_method_codec.h"
#include "orvato_plugin_host.h"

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
    static void dispatch(OrvatoMessenger *messenger, const char *, const uint8_t *message, size_t size,
                         OrvatoResponseHandle *response, void *userData) {
        Reply reply = [messenger, response](const ByteList &bytes) {
            OrvatoMessengerSendResponse(messenger, response, bytes.data(), bytes.size());
        };
        (*static_cast<Handler *>(userData))(message, size, std::move(reply));
    }

    OrvatoMessenger *messenger_;
    std::map<std::string, std::unique_ptr<Handler>> handlers_;
};

namespace detail {

class ReplyResult : public MethodResult {
public:
    explicit ReplyResult(BinaryMessenger::Reply reply) : reply_(std::move(reply)) {}
    // An unanswered call still releases the host's handle.
    ~ReplyResult() override { send({}); }

    void Success(const EncodableValue &result) override { send(StandardMethodCodec::EncodeSuccessEnvelope(result)); }
    void Error(const std::string &code, const std::optional<std::string> &message, const EncodableValue &details) override {
        send(StandardMethodCodec::EncodeErrorEnvelope(code, message, details));
    }
    void NotImplemented() override { send(StandardMethodCodec::EncodeNotImplementedEnvelope()); }

private:
    void send(const ByteList &bytes) {
        if (!reply_) return;
        auto reply = std::move(reply_);
        reply_ = nullptr;
        reply(bytes);
    }
    BinaryMessenger::Reply reply_;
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
                handler(*call, std::make_unique<detail::ReplyResult>(std::move(reply)));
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
