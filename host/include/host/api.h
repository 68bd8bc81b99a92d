/*
 * api.h -- how the names of the host libraries are declared.
 *
 * On POSIX systems the libraries are built with hidden visibility and their
 * names are marked visible.  On Windows the libraries export their names
 * and every user (the plug-ins above all) imports them: functions and data
 * both go through the import table (dllimport), never through the linker's
 * auto-import of data.  HOST_BUILDING is defined while the host libraries
 * themselves are compiled.
 */
#ifndef HOST_API_H
#define HOST_API_H

#if defined(_WIN32)
#if defined(HOST_BUILDING)
#define HOST_API __declspec(dllexport)
#else
#define HOST_API __declspec(dllimport)
#endif
#define HOST_PLUGIN_VISIBLE
#else
#define HOST_API __attribute__((visibility("default")))
#define HOST_PLUGIN_VISIBLE __attribute__((visibility("default")))
#endif

#endif /* HOST_API_H */
