// host_diagnostic.h -- the optional diagnostic entry of a host.
//
// The host interface has no channel for a text: a command that fails
// silently has nothing to say.  A host may export one extra C entry,
// "StandinDiagnostic" (void (const char *text)), from one of its libraries;
// the plug-in looks it up at run time and, when it is there, hands it one
// line saying why a command did not complete.  Without it nothing happens.
#ifndef VORPLUG_SHELL_HOST_DIAGNOSTIC_H
#define VORPLUG_SHELL_HOST_DIAGNOSTIC_H

// An exported entry of the host libraries found by name, or null when no
// host library exports it (platform-specific: host_lookup_*.cpp).
void *findHostEntry(const char *name);

// Hands `text` to the host's diagnostic entry when the host has one.
void sendHostDiagnostic(const char *text);

#endif // VORPLUG_SHELL_HOST_DIAGNOSTIC_H
