// platform_windows.cpp -- the platform layer on Windows: C runtime
// descriptors in binary mode and not inherited, unique files from random
// names, MoveFileEx to replace an output, file identity from the volume
// and file index, the C runtime's signals, the program's path from
// GetModuleFileName.
#define _CRT_RAND_S
#include "platform.h"
#include "system_message_windows.h"

#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace filterhost::platform {

// The system's text for an error code, without its line end.
std::string systemMessage(DWORD code) {
    // With ALLOCATE_BUFFER the system allocates the text and stores its address here, which is why
    // the address of `text` is passed as if it were a buffer, and why LocalFree must follow.
    char *text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    // Without a text the number stands in: code 5 would give "error 5".
    std::string message =
        length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    // "Access is denied." with its line end becomes "Access is denied", ready to stand within a
    // longer message.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message;
}

const bool kBackslashSeparatesFolders = true;

int openForReading(const std::string &path) {
    // Binary mode stops the runtime from turning CR LF into LF and from taking Ctrl-Z as the end.
    // _O_NOINHERIT matters because ChildWatch::start passes on every inheritable handle.
    return ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int openForWriting(const std::string &path) {
    // Neither creates nor truncates: the file must exist, and old bytes beyond those written
    // remain.
    return ::_open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

// Replaces the X's in the caller's string, so on success `path` names the file. They are gone
// after a failed attempt too, so another call needs a fresh pattern.
int createUniqueFile(std::string &path) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    if (path.size() < 6 || path.compare(path.size() - 6, 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = path.size() - 6; i < path.size(); ++i) {
            unsigned int value = 0;
            if (rand_s(&value) != 0) {
                errno = EIO;
                return -1;
            }
            path[i] = letters[value % (sizeof letters - 1)];
        }
        // Opened so that it can be deleted while open (FILE_SHARE_DELETE):
        // the removal on Ctrl-C or a console close, from the handler's
        // thread, then works while the writer still holds it.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // CREATE_NEW refuses an existing file, so a taken name only costs one of the 100
            // attempts; any other error ends the search.
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            errno = error == ERROR_ACCESS_DENIED    ? EACCES
                    : error == ERROR_PATH_NOT_FOUND ? ENOENT
                                                    : EIO;
            return -1;
        }
        // On success the descriptor owns the handle, and closing the descriptor closes both; only
        // on failure must the handle be closed here.
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
        if (fd < 0) CloseHandle(file);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Has the system write the file's buffered data to the disk before it returns.
bool syncFile(int fd) { return ::_commit(fd) == 0; }

// Does nothing on Windows: the new file keeps the permissions it was created with.
void takePermissions(const std::string &, const std::string &) {}

std::string replaceFile(const std::string &source, const std::string &target) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails rather than becoming a copy, so
    // source and target belong on the same volume. An empty result means success.
    if (!MoveFileExA(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return systemMessage(GetLastError());
    return {};
}

FileKind openKind(const std::string &path) {
    struct _stat64 info {};
    if (::_stat64(path.c_str(), &info) != 0)
        return errno == ENOENT ? FileKind::Missing : FileKind::Unopened;
    if (info.st_mode & _S_IFREG) return FileKind::Regular;
    return (info.st_mode & _S_IFDIR) ? FileKind::Folder : FileKind::Other;
}

// An empty answer means no objection, so on Windows no path is refused here.
std::string linkRefusal(const std::string &) { return {}; }

std::string writeRefusal(const std::string &path) {
    struct _stat64 info {};
    // A missing path, a folder or a device gives no refusal; only an existing regular file is
    // tested.
    if (::_stat64(path.c_str(), &info) != 0 || !(info.st_mode & _S_IFREG)) return {};
    // Mode 2 asks for write permission, which on Windows comes down to the read-only attribute.
    if (::_access(path.c_str(), 2) != 0) return std::strerror(errno);
    return {};
}

bool sameFile(const std::string &a, const std::string &b) {
    auto identify = [](const std::string &path, BY_HANDLE_FILE_INFORMATION &info) {
        HANDLE file =
            CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        const bool known = GetFileInformationByHandle(file, &info) != 0;
        CloseHandle(file);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    // If either path cannot be opened the answer is false, even when both strings are equal.
    return identify(a, first) && identify(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

namespace {

// Set by installEndingSignals() and called by onConsoleEnd() on the thread Windows makes for
// console events, so the handler may run beside the main thread.
void (*gEndingHandler)(int signal) = nullptr;

// A console that is closed, or a log-off or shut-down, ends the program
// like Ctrl-Break (the C runtime's signals do not cover them).
BOOL WINAPI onConsoleEnd(DWORD event) {
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        if (gEndingHandler) gEndingHandler(SIGBREAK);
        return TRUE;
    }
    // Ctrl-C and Ctrl-Break pass on to the next handler, which lets the C runtime raise SIGINT and
    // SIGBREAK.
    return FALSE;
}

}  // namespace

void installEndingSignals(void (*handler)(int signal)) {
    for (int signal : {SIGINT, SIGTERM, SIGBREAK}) std::signal(signal, handler);
    // Stored before onConsoleEnd is registered, so that the first event already finds it.
    gEndingHandler = handler;
    SetConsoleCtrlHandler(onConsoleEnd, TRUE);
}

// Holds nothing back on Windows: constructor and destructor are empty, so an ending signal can
// still arrive while such an object lives.
EndingSignalsHeld::EndingSignalsHeld() {}

EndingSignalsHeld::~EndingSignalsHeld() {}

void removeFileNow(const char *path) { DeleteFileA(path); }

void setEnvironment(const char *name, const std::string &value) {
    ::_putenv_s(name, value.c_str());
}

// Ends the process without running destructors or atexit functions and without flushing stdio
// buffers.
void endNow(int status) { ::_exit(status); }

std::string createPrivateFolder() {
    const char *base = std::getenv("TEMP");
    if (!base || !*base) base = std::getenv("TMP");
    // TEMP, then TMP, then the current folder; a variable that is set but empty counts as not set.
    std::string root = base && *base ? base : ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Built anew on each attempt, because _mktemp_s overwrites the X's.
        std::string pattern = root + "\\filterhost-XXXXXX";
        if (::_mktemp_s(pattern.data(), pattern.size() + 1) != 0) break;
        // _mktemp_s only proposes a name that was free when it looked; creating the folder claims
        // it, and another attempt follows if someone was faster.
        if (::CreateDirectoryA(pattern.c_str(), nullptr)) return pattern;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    errno = EACCES;
    return "";
}

void removeFolderNow(const char *path) {
    std::string pattern = std::string(path) + "\\*";
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Skips "." and ".." along with real subfolders. Nothing is removed recursively, so a
            // folder that has subfolders stays, as RemoveDirectoryA takes only empty ones.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileA((std::string(path) + "\\" + found.cFileName).c_str());
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryA(path);
}

std::filesystem::path programPath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0) return {};
        // A path that does not fit is cut and the returned length equals the buffer size, so only
        // a smaller length proves it whole.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        // The buffer doubles from 260 up to 33280 characters; if even that is too small, the
        // result is an empty path.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

// In text mode each "\n" would go out as CR LF, which would damage binary output. Standard input
// is left as it is.
void useBinaryStandardStreams() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace filterhost::platform
