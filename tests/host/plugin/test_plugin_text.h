/* test_plugin_text.h -- the registration texts of the test plug-ins, for
 * the resource table (test_plugin.cpp) and the Windows resource script
 * (test_plugin.rc) alike.  Preprocessor definitions only. */
#ifndef TEST_PLUGIN_TEXT_H
#define TEST_PLUGIN_TEXT_H

#if TEST_PLUGIN_VARIANT == 0
#define TEST_PLUGIN_SPEC                                                             \
    "#SPEC -name ''ProbeFilter'' -realname ''Probe'' -export -import -ext ''.prb'' " \
    "-creator ''ttxt'' -type ''TEXT'' -scale 2.0 -X ''Y'' -Y ''-Z'' -Z "             \
    "''X''\r\n\r\n@@%000@@US@@???@@"
#elif TEST_PLUGIN_VARIANT == 2
#define TEST_PLUGIN_SPEC "#SPEC -name ''Broken'' -ext ''.brk"
#else
#define TEST_PLUGIN_SPEC "#SPEC -name 'QuietFilter' -realname 'Quiet' -import -ext '.qui'\n"
#endif

#define TEST_PLUGIN_OTHER "other"

#endif /* TEST_PLUGIN_TEXT_H */
