// registration.h -- the text the host reads to register the filter.
#ifndef C4DPLUG_REGISTRATION_H
#define C4DPLUG_REGISTRATION_H

#include <cstddef>

#include "registration_text.h"

namespace c4dplug {

// Resource type "PELO", name "MESSAGES", language 1036.  The bytes are
// exactly those of kRegistrationText without its terminator (written down
// in registration_text.h): three lines ended by LF and a closing empty line
// ended by CR LF.
inline constexpr char kRegistrationType[] = "PELO";
inline constexpr char kRegistrationName[] = "MESSAGES";
inline constexpr int kRegistrationLanguage = 1036;

inline constexpr char kRegistrationText[] = C4DPLUG_REGISTRATION_TEXT;
inline constexpr std::size_t kRegistrationSize = sizeof kRegistrationText - 1;

static_assert(kRegistrationSize == 163, "the registration text is 163 bytes");

} // namespace c4dplug

#endif // C4DPLUG_REGISTRATION_H
