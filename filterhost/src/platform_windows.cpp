// platform_windows.cpp -- the platform layer on Windows: C runtime
// descriptors in binary mode, MoveFileEx to replace an output, the
// program's path from GetModuleFileName.
#include "platform.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace filterhost::platform {

namespace {

// The system's text for an error code, without its line end.
std::string systemMessage(DWORD code)
{
    char *text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast of a pointer to a pointer and the LocalFree below. IGNORE_INSERTS leaves
    // placeholders such as %1 alone, as no arguments are passed for them.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? std::string(text, length)
                                                        : "error " + std::to_string(code);
    if (text != nullptr)
        LocalFree(text);
    // Turns "Access is denied.\r\n" into "Access is denied", so the text can be placed inside a
    // longer message.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message;
}

} // namespace

int openForReading(const std::string &path)
{
    return ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int openForWriting(const std::string &path)
{
    return ::_open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

int createUniqueFile(std::string &path)
{
    // mkstemp opens with _O_CREAT | _O_EXCL | _O_BINARY, readable and
    // writable by the user.
    return ::mkstemp(path.data());
}

bool syncFile(int fd) { return ::_commit(fd) == 0; }

void giveUsualPermissions(const std::string &) {}

std::string replaceFile(const std::string &source, const std::string &target)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy,
    // which would not replace the target in one step. The failure is reported through
    // GetLastError, not errno.
    if (!MoveFileExA(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return systemMessage(GetLastError());
    return {};
}

std::filesystem::path programPath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        // A path that does not fit is cut and the returned length equals the buffer size, so only
        // a smaller length means the whole path arrived.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        // The buffer doubles from 260 through 520 and 1040 up to 33280, where this test ends the
        // loop with an empty path.
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

void useBinaryStandardStreams()
{
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

} // namespace filterhost::platform
