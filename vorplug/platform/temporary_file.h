// temporary_file.h -- creating a file exclusively under a unique name: the
// part of the JPEG embedding that differs between systems.
// temporary_file_posix.cpp uses mkstemps, temporary_file_windows.cpp an
// exclusive _open of random names; CMake builds one of them.
#ifndef VORPLUG_PLATFORM_TEMPORARY_FILE_H
#define VORPLUG_PLATFORM_TEMPORARY_FILE_H

#include <cstdio>

// `path` ends in "XXXXXX" followed by `suffixLength` characters.  Replaces
// the six X's in place with characters that make a name no file has,
// creates that file (readable and writable by the user only, never one
// that already exists) and returns it open for reading and writing in
// binary mode; null (errno set) when it cannot be created.
std::FILE *createUniqueFile(char *path, int suffixLength);

// Closes `file` and removes the file at `path`.
void closeAndRemove(std::FILE *file, const char *path);

#endif  // VORPLUG_PLATFORM_TEMPORARY_FILE_H
