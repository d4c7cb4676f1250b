// A library named like a plug-in whose export has the wrong name.
#include "orvato_plugin_host.h"

extern "C" ORVATO_PLUGIN_EXPORT void SomethingElseRegisterWithRegistrar(OrvatoPluginRegistrar *) {}
