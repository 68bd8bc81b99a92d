/*
 * registration_text.h -- the bytes of the filter's registration resource
 * ("PELO" / "MESSAGES", language 1036) as one C string literal: three lines
 * ended by LF and a closing empty line ended by CR LF (163 bytes; the
 * terminator is not part of the resource).
 *
 * The only place these bytes are written down: the build makes the POSIX
 * module's resource table and the Windows DLL's resource script from it
 * (filter_plugin, filtershell/registration/), so the two cannot differ.  Preprocessor
 * definitions only (the resource compiler reads this file too).
 */
#ifndef C4DPLUG_REGISTRATION_TEXT_H
#define C4DPLUG_REGISTRATION_TEXT_H

#define C4DPLUG_REGISTRATION_TEXT                                               \
    "#SPEC -name ''C4Dfilter'' -realname ''Cinema4D'' -export -ext ''.c4d''"    \
    " -creator ''ttxt'' -type ''TEXT'' -scale 1.0 -X ''X'' -Y ''Y'' -Z ''Z''\n" \
    "\n"                                                                        \
    "@@%000@@US@@???@@\n"                                                       \
    "\r\n"

#endif /* C4DPLUG_REGISTRATION_TEXT_H */
