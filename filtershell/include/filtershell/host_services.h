// host_services.h -- the host's optional services (host/services.h) as both
// filters reach them: looked up by name among the host libraries' exports at
// every use, and done without when the host lacks them.
#ifndef FILTERSHELL_HOST_SERVICES_H
#define FILTERSHELL_HOST_SERVICES_H

#include "host/services.h"

namespace filtershell {

// The host's table of services, or null when no host library exports
// HOST_SERVICES_ENTRY or it offers none now.
const HostServices *hostServices();

// Hands the host one line, formatted as printf does (cut at 511 bytes),
// through its diagnostic service; without the service nothing happens.
void sendHostDiagnostic(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// True when the host asks the import to keep what it read before a fault
// in the file (its salvage request); false without the service.
bool hostRequestsSalvage();

// An exported entry of the host libraries that are already loaded, found by
// name (nothing new is loaded), or null (platform layer:
// src/platform/host_lookup_*.cpp).
void *findHostEntry(const char *name);

}  // namespace filtershell

#endif  // FILTERSHELL_HOST_SERVICES_H
