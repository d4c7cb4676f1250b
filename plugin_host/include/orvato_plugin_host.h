/* The plug-in host interface: what a native plug-in sees of the application.
 *
 * Plain C so that a plug-in needs neither Qt nor our C++ runtime: the host hands
 * each plug-in a registrar whose first member is a table of host functions, so a
 * plug-in links against nothing of the host (no import library on Windows, no
 * exported executable symbols on Linux). Everything runs on the host's UI thread.
 *
 * Finding plug-ins: at start-up the application loads, from the folder of its
 * executable, every file named
 *   lib<name>_plugin.so   (Linux)      <name>_plugin.dll   (Windows)
 * where <name> is lower-case words joined by '_', and calls its export
 *   <Name>PluginRegisterWithRegistrar
 * where <Name> is <name> with each word capitalised and the '_' dropped:
 * rtulink_plugin.dll exports RtulinkPluginRegisterWithRegistrar. A file that
 * does not load or lacks the export is logged and skipped.
 *
 * Messages are byte strings on named channels. The usual payload is the
 * standard method codec of orvato_method_codec.h: a method call in, one envelope
 * (success, error or not implemented) out; an empty reply means nobody answered.
 */
#ifndef ORVATO_PLUGIN_HOST_H
#define ORVATO_PLUGIN_HOST_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define ORVATO_PLUGIN_EXPORT __declspec(dllexport)
#else
#define ORVATO_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

/* Raised when a function is added to the table; older plug-ins keep working. */
#define ORVATO_PLUGIN_HOST_ABI_VERSION 1u

typedef struct OrvatoPluginHostApi OrvatoPluginHostApi;

/* One per loaded plug-in; lives until the host destroys it (at shut-down). */
typedef struct OrvatoPluginRegistrar {
    const OrvatoPluginHostApi *api;
} OrvatoPluginRegistrar;

/* The registrar's way to the channels; valid as long as its registrar. */
typedef struct OrvatoMessenger {
    const OrvatoPluginHostApi *api;
} OrvatoMessenger;

/* One incoming message awaiting its answer; answered exactly once, through
 * OrvatoMessengerSendResponse, now or later on the same thread. */
typedef struct OrvatoResponseHandle OrvatoResponseHandle;

/* Called for each message on a channel the handler was set for. */
typedef void (*OrvatoMessageHandler)(OrvatoMessenger *messenger, const char *channel, const uint8_t *message,
                                     size_t message_size, OrvatoResponseHandle *response, void *user_data);

/* Receives the answer to a message sent with OrvatoMessengerSend. */
typedef void (*OrvatoReplyCallback)(const uint8_t *reply, size_t reply_size, void *user_data);

/* Called once when the host destroys the registrar: the plug-in frees what it
 * keeps for it. The registrar is still valid during the call. */
typedef void (*OrvatoRegistrarDestructionHandler)(OrvatoPluginRegistrar *registrar);

/* The plug-in's one export. */
typedef void (*OrvatoPluginRegisterFunction)(OrvatoPluginRegistrar *registrar);

struct OrvatoPluginHostApi {
    uint32_t abi_version;
    OrvatoMessenger *(*registrar_get_messenger)(OrvatoPluginRegistrar *registrar);
    void (*registrar_set_destruction_handler)(OrvatoPluginRegistrar *registrar, OrvatoRegistrarDestructionHandler handler);
    /* A null handler removes the channel's handler; a second one replaces the first. */
    void (*messenger_set_message_handler)(OrvatoMessenger *messenger, const char *channel, OrvatoMessageHandler handler,
                                          void *user_data);
    /* False when the handle is unknown or already answered. */
    bool (*messenger_send_response)(OrvatoMessenger *messenger, OrvatoResponseHandle *response, const uint8_t *data,
                                    size_t size);
    /* The reply comes empty when no handler is set for the channel. */
    void (*messenger_send)(OrvatoMessenger *messenger, const char *channel, const uint8_t *message, size_t message_size,
                           OrvatoReplyCallback reply, void *user_data);
};

static inline OrvatoMessenger *OrvatoPluginRegistrarGetMessenger(OrvatoPluginRegistrar *registrar) {
    return registrar->api->registrar_get_messenger(registrar);
}

static inline void OrvatoPluginRegistrarSetDestructionHandler(OrvatoPluginRegistrar *registrar,
                                                              OrvatoRegistrarDestructionHandler handler) {
    registrar->api->registrar_set_destruction_handler(registrar, handler);
}

static inline void OrvatoMessengerSetMessageHandler(OrvatoMessenger *messenger, const char *channel,
                                                    OrvatoMessageHandler handler, void *user_data) {
    messenger->api->messenger_set_message_handler(messenger, channel, handler, user_data);
}

static inline bool OrvatoMessengerSendResponse(OrvatoMessenger *messenger, OrvatoResponseHandle *response,
                                               const uint8_t *data, size_t size) {
    return messenger->api->messenger_send_response(messenger, response, data, size);
}

static inline void OrvatoMessengerSend(OrvatoMessenger *messenger, const char *channel, const uint8_t *message,
                                       size_t message_size, OrvatoReplyCallback reply, void *user_data) {
    messenger->api->messenger_send(messenger, channel, message, message_size, reply, user_data);
}

#ifdef __cplusplus
}
#endif

#endif /* ORVATO_PLUGIN_HOST_H */
