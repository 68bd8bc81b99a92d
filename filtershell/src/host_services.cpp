// host_services.cpp -- the calls of the host's optional services.
#include "filtershell/host_services.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace filtershell {
namespace {

// Whether the table as the host built it reaches past the member at
// `offset` of `bytes` bytes.
bool offers(const HostServices *services, std::size_t offset, std::size_t bytes) {
    return services != nullptr && services->size >= offset + bytes;
}

}  // namespace

const HostServices *hostServices() {
    auto entry = reinterpret_cast<HostServicesFn>(findHostEntry(HOST_SERVICES_ENTRY));
    return entry ? entry() : nullptr;
}

void sendHostDiagnostic(const char *format, ...) {
    const HostServices *services = hostServices();
    if (!offers(services, offsetof(HostServices, diagnostic), sizeof services->diagnostic) ||
        !services->diagnostic || !format)
        return;
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (written < 0) return;
    services->diagnostic(line);
}

bool hostRequestsSalvage() {
    const HostServices *services = hostServices();
    return offers(services, offsetof(HostServices, salvageRequested),
                  sizeof services->salvageRequested) &&
           services->salvageRequested && services->salvageRequested() != 0;
}

}  // namespace filtershell
