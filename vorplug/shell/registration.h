// registration.h -- the text that registers the filter with the host
// (resource "PELO" / "MESSAGES", language 1036).
#ifndef VORPLUG_SHELL_REGISTRATION_H
#define VORPLUG_SHELL_REGISTRATION_H

#include <cstddef>
#include <cstdint>

extern const char kRegistrationType[];
extern const char kRegistrationName[];
constexpr int32_t kRegistrationLanguage = 1036;
// Three lines, each ended by CR LF; kRegistrationTextSize bytes, no terminator.
extern const char kRegistrationText[];
extern const std::size_t kRegistrationTextSize;

#endif // VORPLUG_SHELL_REGISTRATION_H
