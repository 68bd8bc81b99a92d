// registration.cpp -- the filter's registration text.
#include "shell/registration.h"

#include "shell/registration_text.h"

// Defines the constants the resource table points at; the size excludes the literal's closing NUL.
const char kRegistrationType[] = "PELO";
const char kRegistrationName[] = "MESSAGES";
const char kRegistrationText[] = VORPLUG_REGISTRATION_TEXT;
const std::size_t kRegistrationTextSize = sizeof(kRegistrationText) - 1;
