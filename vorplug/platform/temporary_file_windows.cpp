// temporary_file_windows.cpp -- unique files on Windows: names drawn from
// the system's random source, each created with _O_CREAT | _O_EXCL (never
// an existing file), not inherited by child processes.
#define _CRT_RAND_S
#include "platform/temporary_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace {

constexpr int kAttempts = 100;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Six random letters over `unique`; false when the random source fails.
bool fillUnique(char *unique) {
    for (int i = 0; i < 6; ++i) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) return false;
        unique[i] = kLetters[value % (sizeof kLetters - 1)];
    }
    return true;
}

}  // namespace

std::FILE *createUniqueFile(char *path, int suffixLength) {
    const size_t length = std::strlen(path);
    if (suffixLength < 0 || length < size_t(suffixLength) + 6 ||
        std::strncmp(path + length - suffixLength - 6, "XXXXXX", 6) != 0) {
        errno = EINVAL;
        return nullptr;
    }
    char *unique = path + length - suffixLength - 6;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!fillUnique(unique)) {
            errno = EIO;
            return nullptr;
        }
        const int descriptor = _open(path, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                     _S_IREAD | _S_IWRITE);
        if (descriptor < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE *file = _fdopen(descriptor, "w+b");
        if (file == nullptr) {
            const int error = errno;
            _close(descriptor);
            _unlink(path);
            errno = error;
        }
        return file;
    }
    errno = EEXIST;
    return nullptr;
}

void closeAndRemove(std::FILE *file, const char *path) {
    std::fclose(file);
    _unlink(path);
}
