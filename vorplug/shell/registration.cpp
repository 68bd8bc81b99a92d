// registration.cpp -- the filter's registration text.
#include "shell/registration.h"

const char kRegistrationType[] = "PELO";
const char kRegistrationName[] = "MESSAGES";
const char kRegistrationText[] =
    "#SPEC -name ''RADedurar'' -realname ''VOR'' -export -import -ext ''.v3d'' "
    "-creator ''ttxt'' -type ''TEXT'' -scale 1.0 -X ''X'' -Y ''Y'' -Z ''Z''\r\n"
    "\r\n"
    "@@%000@@US@@???@@\r\n";
const std::size_t kRegistrationTextSize = sizeof(kRegistrationText) - 1;
