// test_platform_windows.cpp -- the tests' platform layer on Windows: no
// fork, file-size limits or named pipes of the POSIX kind; programs run
// through CreateProcess.
#define _CRT_RAND_S
#include "test_platform.h"

#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <malloc.h>

namespace testplatform {

namespace {
// Gives the tests the same set of functions on Windows, through CreateProcess and the C runtime.
// Random names for scratch files and directories come from rand_s, with a new try when a name is
// taken. runProgram joins its words into one command line through quoted and hands the child three
// handles from inheritable. Functions with no counterpart here, such as forking, holding a program
// or making a FIFO, return a fixed value without doing anything.
const std::filesystem::path gTemporaryFolder = std::filesystem::temp_directory_path();
}  // namespace

const std::filesystem::path &temporaryFolder() { return gTemporaryFolder; }

const bool kPosix = false;

std::FILE *scratchFile() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "scratch-";
        for (int i = 0; i < 12; ++i) {
            unsigned int value = 0;
            if (rand_s(&value) != 0) return nullptr;
            // The -1 leaves out the string's closing zero, so the index runs from 0 to 35: a value
            // of 37 gives index 1, the letter b.
            name += letters[value % (sizeof letters - 1)];
        }
        const std::string path = (gTemporaryFolder / name).string();
        // _O_EXCL makes a taken name fail with EEXIST, which leads to another try, and
        // _O_TEMPORARY deletes the file when it is closed.
        const int fd = _open(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_TEMPORARY,
                             _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE *file = _fdopen(fd, "w+b");
        // Once _fdopen succeeds the descriptor belongs to the stream, so it is closed here just on
        // failure.
        if (file == nullptr) _close(fd);
        return file;
    }
    return nullptr;
}

std::string makeTemporaryDirectory(std::string pattern) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    if (pattern.size() < 6) return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The last six characters are overwritten whatever they are, and again on each try.
        for (size_t i = pattern.size() - 6; i < pattern.size(); ++i) {
            unsigned int value = 0;
            if (rand_s(&value) != 0) return {};
            pattern[i] = letters[value % (sizeof letters - 1)];
        }
        if (_mkdir(pattern.c_str()) == 0) return pattern;
        if (errno != EEXIST) return {};
    }
    return {};
}

void setEnvironment(const char *name, const char *value) {
    // An empty value removes the variable on Windows, as an unset one.
    _putenv_s(name, value != nullptr ? value : "");
}

namespace {

// One word of a command line, quoted the way the C runtime splits it.
std::string quoted(const std::string &word) {
    // An empty word must be quoted, or it would vanish from the command line.
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special just before a quote. One backslash and a quote become three
        // backslashes and a quote: the first two read back as one backslash, the third makes the
        // quote literal. Before other characters the count is kept.
        if (c == '"')
            out.append(backslashes * 2 + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Backslashes at the end stand before the closing quote, so they are doubled to keep it from
    // being read as a literal one.
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

HANDLE inheritable(const std::string &path, DWORD access, DWORD disposition) {
    // TRUE marks the handle as inheritable. Without it the child could not use the handle even
    // though CreateProcessA is told to pass handles on.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int runProgram(const std::vector<std::string> &words, const std::string &outPath,
               const std::string &errPath) {
    if (words.empty()) return -1;
    std::string line;
    for (const std::string &word : words) line += (line.empty() ? "" : " ") + quoted(word);
    HANDLE in = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    int result = -1;
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        // CreateProcessA needs a writable command line, hence line.data(). Naming words[0] as the
        // program means that the search path is not used.
        if (CreateProcessA(words[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &startup, &process)) {
            DWORD code = 0;
            if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(process.hProcess, &code))
                result = int(code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    // The child has its own copies, so the parent's are closed whether or not the program started.
    for (HANDLE handle : {in, out, err})
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return result;
}

// The body is not run; -1 is also what the POSIX layer gives when fork fails.
int runInChild(const std::function<int()> &, long long) { return -1; }

bool dropSuperuser() { return true; }

bool plantLinkOfAnotherUser(const std::string &, const std::string &) { return false; }

bool takeLinkBack(const std::string &) { return false; }

FileSizeLimit::FileSizeLimit(long long) {}

FileSizeLimit::~FileSizeLimit() {}

long long heapBytesInUse() {
    _HEAPINFO entry{};
    long long used = 0;
    int status;
    // The zeroed entry starts the walk at the first heap block. Any ending other than _HEAPEND,
    // such as a damaged heap, yields -1 rather than a partial sum.
    while ((status = _heapwalk(&entry)) == _HEAPOK)
        if (entry._useflag == _USEDENTRY) used += static_cast<long long>(entry._size);
    return status == _HEAPEND ? used : -1;
}

std::vector<SignalCase> endingSignals() { return {{"INT", SIGINT}, {"TERM", SIGTERM}}; }

const int kBrokenPipeSignal = -1;

bool sendSignal(int, int) { return false; }

bool holdProgram(int) { return false; }

bool releaseProgram(int) { return false; }

// _O_BINARY keeps line ends from being translated, so bytes pass through unchanged.
bool makePipe(int ends[2]) { return ::_pipe(ends, 4096, _O_BINARY) == 0; }

bool openPseudoTerminal(int &, int &) { return false; }

bool makeFifo(const std::string &) { return false; }

std::string outputOfChild(const std::function<void(int fd)> &) { return {}; }

}  // namespace testplatform
