/*
 * registration_text.h -- the registration resource of the minimal output
 * plug-in ("PELO" / "MESSAGES", language 1036): three lines, each ended by
 * CR LF.  Preprocessor definitions only (the resource compiler reads it).
 */
#ifndef MINIMAL_REGISTRATION_TEXT_H
#define MINIMAL_REGISTRATION_TEXT_H

#define MINIMAL_REGISTRATION_TEXT                                                \
    "#SPEC -name ''MINfilter'' -realname ''Minimal'' -export -ext ''.min'' "     \
    "-creator ''ttxt'' -type ''TEXT'' -scale 1.0 -X ''X'' -Y ''Y'' -Z ''Z''\r\n" \
    "\r\n"                                                                       \
    "@@%000@@US@@???@@\r\n"

#endif /* MINIMAL_REGISTRATION_TEXT_H */
