/*
 * registration_text.h -- the bytes of the filter's registration resource
 * ("PELO" / "MESSAGES", language 1036) as one C string literal: three lines,
 * each ended by CR LF; the terminator is not part of the resource.
 *
 * The only place these bytes are written down: the build makes the POSIX
 * module's resource table and the Windows DLL's resource script from it
 * (filter_plugin, filtershell/registration/), so the two cannot differ.  Preprocessor
 * definitions only (the resource compiler reads this file too).
 */
#ifndef VORPLUG_SHELL_REGISTRATION_TEXT_H
#define VORPLUG_SHELL_REGISTRATION_TEXT_H

#define VORPLUG_REGISTRATION_TEXT                                                \
    "#SPEC -name ''RADedurar'' -realname ''VOR'' -export -import -ext ''.v3d'' " \
    "-creator ''ttxt'' -type ''TEXT'' -scale 1.0 -X ''X'' -Y ''Y'' -Z ''Z''\r\n" \
    "\r\n"                                                                       \
    "@@%000@@US@@???@@\r\n"

#endif /* VORPLUG_SHELL_REGISTRATION_TEXT_H */
