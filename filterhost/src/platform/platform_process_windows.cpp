// platform_process_windows.cpp -- child processes on Windows: CreateProcess
// with the standard handles given, each child in a job object that limits
// its memory, WaitForMultipleObjects over the children and an event that
// the console's Ctrl-C handler sets, TerminateProcess to stop one (Windows
// has no request to end that a program can catch as SIGTERM).
#define _CRT_RAND_S
#include "platform_process.h"
#include "system_message_windows.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <io.h>
#include <map>
#include <stdlib.h>

namespace filterhost::platform {
namespace {

struct Child {
    // Held open until release(), which also keeps Windows from giving the process id, the key in
    // gChildren, to another process.
    HANDLE process = nullptr;
    // Stays null when no limit was asked for or it could not be set.
    HANDLE job = nullptr;
};

// Children started and not yet reported by wait(), by process id; stop() and wait() pass over ids
// that are not in it.
std::map<long, Child> gChildren;
HANDLE gWake = nullptr;
volatile LONG gInterruption = 0;

// Windows calls this on a thread of its own, hence the interlocked write and the event. TRUE ends
// the handling here, so the default handler does not end the program.
BOOL WINAPI noteControl(DWORD event) {
    // Ctrl-C as SIGINT (2), Ctrl-Break and closing the console as SIGTERM
    // (15), as the C runtime numbers them.
    const LONG signal = event == CTRL_C_EVENT ? 2 : 15;
    // Stores only over 0, so the first event wins.
    InterlockedCompareExchange(&gInterruption, signal, 0);
    if (gWake) SetEvent(gWake);
    return TRUE;
}

// One argument quoted as the C runtime's parser reads it back.
std::string quoted(const std::string &word) {
    // Backslashes alone need no quoting, as they are special only before a quote; an empty word
    // must become "" or it would vanish from the command line.
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
    std::string text = "\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t slashes = 0;
        while (i < word.size() && word[i] == '\\') {
            ++slashes;
            ++i;
        }
        if (i == word.size()) {
            text.append(slashes * 2, '\\');
            break;
        }
        // A quote inside the word needs its preceding backslashes doubled plus one for itself: one
        // backslash before a quote becomes three. Before any other character backslashes stay as
        // they are.
        if (word[i] == '"')
            text.append(slashes * 2 + 1, '\\');
        else
            text.append(slashes, '\\');
        text.push_back(word[i]);
    }
    return text + "\"";
}

HANDLE inheritable(const std::string &path, DWORD access, DWORD disposition) {
    // TRUE makes the handle inheritable, without which the child could not use it as a standard
    // handle.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Closing these handles does not end a process that still runs; the job carries no kill-on-close
// limit.
void release(Child &child) {
    if (child.process) CloseHandle(child.process);
    if (child.job) CloseHandle(child.job);
    child = {};
}

}  // namespace

ChildWatch::ChildWatch() {
    gInterruption = 0;
    // Auto-reset: the wait that it wakes also clears it.
    gWake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(noteControl, TRUE);
}

ChildWatch::~ChildWatch() {
    // Unregistered before the event is closed, so that later console events no longer come to this
    // handler.
    SetConsoleCtrlHandler(noteControl, FALSE);
    for (auto &[id, child] : gChildren) release(child);
    gChildren.clear();
    if (gWake) CloseHandle(gWake);
    gWake = nullptr;
}

int ChildWatch::interruption() const { return int(gInterruption); }

long ChildWatch::start(const ChildRequest &request, std::string &problem) {
    std::string line;
    for (const std::string &word : request.arguments)
        line += (line.empty() ? "" : " ") + quoted(word);
    HANDLE error = inheritable(request.errorPath, GENERIC_WRITE, CREATE_ALWAYS);
    if (error == INVALID_HANDLE_VALUE) {
        problem = "cannot make " + request.errorPath + ": " + systemMessage(GetLastError());
        return -1;
    }
    HANDLE input = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE output = inheritable("NUL", GENERIC_WRITE, OPEN_EXISTING);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION info{};
    // arguments[0] is also the program to run, so the list must not be empty. The child starts
    // suspended so that the memory limit is in place before it runs any code.
    const BOOL made = CreateProcessA(request.arguments[0].c_str(), line.data(), nullptr, nullptr,
                                     TRUE, CREATE_SUSPENDED, nullptr, nullptr, &startup, &info);
    // Read before the CloseHandle calls, which may replace the last error.
    const DWORD made_error = GetLastError();
    for (HANDLE handle : {error, input, output})
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!made) {
        problem = "cannot start a process: " + systemMessage(made_error);
        return -1;
    }
    Child child;
    child.process = info.hProcess;
    // The memory limit, where the system gives job objects (a child whose
    // limit cannot be set runs without one).
    if (request.addressSpace > 0 && (child.job = CreateJobObjectA(nullptr, nullptr)) != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        // Capped at SIZE_MAX, since a 32-bit SIZE_T would cut 4 GiB down to 0.
        limits.ProcessMemoryLimit =
            SIZE_T(std::min<unsigned long long>(request.addressSpace, SIZE_MAX));
        if (!SetInformationJobObject(child.job, JobObjectExtendedLimitInformation, &limits,
                                     sizeof limits) ||
            !AssignProcessToJobObject(child.job, info.hProcess)) {
            CloseHandle(child.job);
            child.job = nullptr;
        }
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    const long id = long(info.dwProcessId);
    gChildren[id] = child;
    return id;
}

long ChildWatch::wait(const std::vector<long> &running, int milliseconds, ChildEnding &ending) {
    // Once an ending event is noted, every wait of this watch returns at once, without looking at
    // the children.
    if (gInterruption != 0) return -1;
    std::vector<HANDLE> handles;
    std::vector<long> ids;
    for (long id : running) {
        auto it = gChildren.find(id);
        // WaitForMultipleObjects takes 64 handles at most; one place is kept for gWake, so up to
        // 63 children are watched in a call.
        if (it == gChildren.end() || handles.size() + 1 >= MAXIMUM_WAIT_OBJECTS) continue;
        handles.push_back(it->second.process);
        ids.push_back(id);
    }
    // Added last, so that the index of a child's handle is also its index in `ids`.
    handles.push_back(gWake);
    // A negative time is raised to 0, because -1 as a DWORD would mean to wait without end.
    const DWORD got = WaitForMultipleObjects(DWORD(handles.size()), handles.data(), FALSE,
                                             DWORD(std::max(milliseconds, 0)));
    // An index equal to ids.size() is gWake; a timeout and a failed wait are larger still. All of
    // them mean that no child is reported.
    if (got < WAIT_OBJECT_0 || got >= WAIT_OBJECT_0 + ids.size()) return -1;
    const long id = ids[got - WAIT_OBJECT_0];
    Child &child = gChildren[id];
    DWORD code = 0;
    GetExitCodeProcess(child.process, &code);
    ending = {};
    // An exception the program did not handle ends it with the exception's
    // code (0xC0000005, ...): the crash of a POSIX signal.
    if (code >= 0xC0000000u) {
        char name[32];
        std::snprintf(name, sizeof name, "exception 0x%08lX", static_cast<unsigned long>(code));
        ending.signalled = true;
        // Only the low 16 bits go into `code`: 0xC0000005 gives 5, while signalName keeps the
        // whole value.
        ending.code = int(code & 0xFFFF);
        ending.signalName = name;
    } else {
        ending.code = int(code);
    }
    // The child leaves the map here, so each ending is reported once.
    release(child);
    gChildren.erase(id);
    return id;
}

void ChildWatch::stop(long id, bool) {
    auto it = gChildren.find(id);
    // The child had no say in this ending: wait() later reports it as an ordinary exit with status
    // 143, being below 0xC0000000.
    if (it != gChildren.end()) TerminateProcess(it->second.process, 143);
}

unsigned processorCount() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? unsigned(info.dwNumberOfProcessors) : 1u;
}

unsigned long long physicalMemory() {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless the length is filled in first.
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

bool standardErrorIsTerminal() { return ::_isatty(2) != 0; }

std::string makeUniqueFolder(std::string pattern) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    if (pattern.size() < 6) {
        errno = EINVAL;
        return {};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Overwrites the last six characters whatever they are, and all six again on each attempt.
        for (size_t i = pattern.size() - 6; i < pattern.size(); ++i) {
            unsigned int value = 0;
            if (rand_s(&value) != 0) {
                errno = EIO;
                return {};
            }
            // sizeof counts the closing null, so the remainder runs from 0 to 61: a value of 63
            // gives index 1, 'b'.
            pattern[i] = letters[value % (sizeof letters - 1)];
        }
        // Creating the folder is itself the test for a free name: it fails if the name exists, so
        // two processes cannot both get the same one.
        if (CreateDirectoryA(pattern.c_str(), nullptr)) return pattern;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            errno = EACCES;
            return {};
        }
    }
    errno = EEXIST;
    return {};
}

}  // namespace filterhost::platform
