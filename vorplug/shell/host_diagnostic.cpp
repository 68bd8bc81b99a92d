// host_diagnostic.cpp -- the call of the host's optional diagnostic entry.
#include "shell/host_diagnostic.h"

namespace {

using DiagnosticEntry = void (*)(const char *);

} // namespace

void sendHostDiagnostic(const char *text)
{
    // Looked up on every call: a host may load and unload its libraries
    // between commands, and a failed command is rare.
    auto entry = reinterpret_cast<DiagnosticEntry>(findHostEntry("StandinDiagnostic"));
    if (entry && text)
        entry(text);
}
