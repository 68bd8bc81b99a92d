// temporary_file_posix.cpp -- unique files through mkstemps (mode 0600).
#include "platform/temporary_file.h"

#include <cstdlib>
#include <unistd.h>

// Opens a uniquely named file as a stream, and later closes and unlinks it.
std::FILE *createUniqueFile(char *path, int suffixLength) {
    const int descriptor = mkstemps(path, suffixLength);
    if (descriptor < 0) return nullptr;
    std::FILE *file = fdopen(descriptor, "w+b");
    if (file == nullptr) {
        // Without a stream the descriptor stays open and the created file stays on disk.
        close(descriptor);
        unlink(path);
    }
    return file;
}

void closeAndRemove(std::FILE *file, const char *path) {
    std::fclose(file);
    unlink(path);
}
