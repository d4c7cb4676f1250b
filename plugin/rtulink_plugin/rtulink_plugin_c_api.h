// The one export of rtulink_plugin.dll.
#ifndef RTULINK_PLUGIN_C_API_H
#define RTULINK_PLUGIN_C_API_H

#include "orvato_plugin_host.h"

#ifdef __cplusplus
extern "C" {
#endif

// Has C linkage, so the DLL can be searched for it by its plain name.
ORVATO_PLUGIN_EXPORT void RtulinkPluginRegisterWithRegistrar(OrvatoPluginRegistrar *registrar);

#ifdef __cplusplus
}
#endif

#endif
