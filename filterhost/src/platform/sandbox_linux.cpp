// sandbox_linux.cpp -- isolated work in a child process (Linux).
//
// The child is a fork of the program.  Before the work runs it
//   - dies with the program (PR_SET_PDEATHSIG), takes the signals' default
//     actions, reads nothing from standard input (/dev/null) and keeps no
//     descriptor but standard output and error and its end of the pipe;
//   - may take `memoryBytes` of address space beyond what it starts with
//     (RLIMIT_AS), `seconds` of processor time (RLIMIT_CPU) and dumps no core;
//     an allocation that fails ends it at once with kOutOfMemory;
//   - runs under a seccomp filter (libseccomp) that refuses sockets, new
//     programs (execve), new processes (fork, a clone without CLONE_THREAD),
//     tracing, signals to other processes and io_uring, and, for ReadOnly
//     work, every call that creates, writes, renames or removes a file.
// The result's bytes are written into a memory file (memfd) that the
// program made before the fork: the child grows it as the result grows
// (its size counts as a file's against RLIMIT_FSIZE, set to the memory
// limit), gives its own mapping of it up and then says through a pipe that
// it is done: one byte of kind and the count of the bytes.  The program
// seals the file against any change (writing, growing, shrinking) before
// it maps it, so what it reads holds still however the child goes on, and
// reads it where it lies: no copy crosses back.  A failure's message comes
// through the pipe after its head.
// The program waits at most `seconds` of wall-clock time, then kills it.
#include "sandbox.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <malloc.h>
#include <poll.h>
#include <seccomp.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "session.h"

#ifndef CLONE_THREAD
#define CLONE_THREAD 0x00010000
#endif

namespace filterhost::sandbox {

namespace {

constexpr int kOutOfMemory = 121;  // the child's status when an allocation failed
constexpr int kResultFd = 3;       // the pipe
constexpr int kMemoryFd = 4;       // the memory file

// Kinds of what the child sends.
constexpr char kResult = 'R';   // the work's bytes, in the memory file
constexpr char kFailure = 'F';  // a CommandFailure: status byte, message
constexpr char kError = 'X';    // another exception or a set-up fault: message

constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGPIPE, SIGQUIT, SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

void outOfMemory() { ::_exit(kOutOfMemory); }

// Whether the child's file-size limit is the program's own (lower than its
// memory), so that a result past it is no memory running out.
bool gFileSizeLimitIsTheProgramsOwn = false;

bool writeAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// One byte of kind, the bytes' count (8 bytes, as the machine holds it),
// the bytes.
bool sendAll(char kind, const std::string &bytes) {
    char head[1 + sizeof(uint64_t)];
    head[0] = kind;
    const uint64_t size = bytes.size();
    std::memcpy(head + 1, &size, sizeof size);
    return writeAll(kResultFd, head, sizeof head) &&
           writeAll(kResultFd, bytes.data(), bytes.size());
}

[[noreturn]] void send(char kind, const std::string &bytes) {
    ::_exit(sendAll(kind, bytes) ? 0 : 122);
}

// The child's result, in the memory file: grown a step at a time (each
// step's pages made in one call, not a fault a page), mapped only here.
class MemoryResult final : public Result {
   public:
    // Gives the mapping up and says how many bytes the result holds.
    [[noreturn]] void sendIt() {
        const uint64_t size = size_;
        if (data_) ::munmap(data_, capacity_);
        char head[1 + sizeof(uint64_t)];
        head[0] = kResult;
        std::memcpy(head + 1, &size, sizeof size);
        ::_exit(writeAll(kResultFd, head, sizeof head) ? 0 : 122);
    }

   private:
    void grow(size_t total) override {
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const size_t room = (std::max(total, size_t(1) << 16) + page - 1) / page * page;
        if (::ftruncate(kMemoryFd, off_t(room)) != 0) {
            if (errno == EFBIG && gFileSizeLimitIsTheProgramsOwn)
                send(kError, std::string("cannot hand back its result: ") + std::strerror(errno));
            outOfMemory();
        }
        void *mapped =
            data_ ? ::mremap(data_, capacity_, room, MREMAP_MAYMOVE)
                  : ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_SHARED, kMemoryFd, 0);
        if (mapped == MAP_FAILED) outOfMemory();
        data_ = static_cast<char *>(mapped);
        // The new pages at once (an older system, EINVAL, faults them in as
        // they are written); pages that cannot be had are memory running out.
        if (::madvise(data_ + capacity_, room - capacity_, MADV_POPULATE_WRITE) != 0 &&
            errno != EINVAL)
            outOfMemory();
        capacity_ = room;
    }
};

// Address space in use now (VmSize), in bytes; 0 when unknown.
uint64_t addressSpaceInUse() {
    std::FILE *statm = std::fopen("/proc/self/statm", "re");
    if (!statm) return 0;
    unsigned long long pages = 0;
    const int got = std::fscanf(statm, "%llu", &pages);
    std::fclose(statm);
    return got == 1 ? pages * uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
}

// The address space the child may take beyond what it holds: `wanted`, or
// less where the program itself runs under a lower limit (one set by
// whoever started it, such as a batch giving each conversion its share),
// which a child cannot raise and which stays the tighter one.
uint64_t addressSpaceAllowed(uint64_t inUse, uint64_t wanted) {
    struct rlimit current {};
    if (::getrlimit(RLIMIT_AS, &current) != 0 || current.rlim_max == RLIM_INFINITY) return wanted;
    const uint64_t most = uint64_t(current.rlim_max);
    return most <= inUse ? 0 : std::min(wanted, most - inUse);
}

// "" or what failed.
std::string installFilter(Access access) {
    // One comparison of a call's argument, both data given (the library's
    // macros leave the second one out).
    auto argument = [](unsigned index, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0) {
        scmp_arg_cmp compare{};
        compare.arg = index;
        compare.op = op;
        compare.datum_a = a;
        compare.datum_b = b;
        return compare;
    };
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) return "seccomp_init failed";
    int rc = 0;
    auto refuse = [&](int call, int error) {
        if (rc == 0 && call != __NR_SCMP_ERROR)
            rc = ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), call, 0);
    };
    for (int call : {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind),
                     SCMP_SYS(listen), SCMP_SYS(accept), SCMP_SYS(accept4)})
        refuse(call, EACCES);
    for (int call :
         {SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork), SCMP_SYS(ptrace),
          SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev), SCMP_SYS(tkill),
          SCMP_SYS(io_uring_setup), SCMP_SYS(io_uring_enter), SCMP_SYS(io_uring_register)})
        refuse(call, EPERM);
    // clone3 hides its flags behind a pointer: the C library falls back to
    // clone, whose flags are seen.  Threads may be made, processes not.
    refuse(SCMP_SYS(clone3), ENOSYS);
    const scmp_datum_t self = scmp_datum_t(::getpid());
    if (rc == 0)
        rc = ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                argument(0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
    if (rc == 0)
        rc = ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(kill), 1,
                                argument(0, SCMP_CMP_NE, self));
    if (rc == 0)
        rc = ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(tgkill), 1,
                                argument(0, SCMP_CMP_NE, self));
    if (access == Access::ReadOnly) {
        for (int call :
             {SCMP_SYS(creat),     SCMP_SYS(unlink),    SCMP_SYS(unlinkat), SCMP_SYS(rename),
              SCMP_SYS(renameat),  SCMP_SYS(renameat2), SCMP_SYS(mkdir),    SCMP_SYS(mkdirat),
              SCMP_SYS(rmdir),     SCMP_SYS(link),      SCMP_SYS(linkat),   SCMP_SYS(symlink),
              SCMP_SYS(symlinkat), SCMP_SYS(chmod),     SCMP_SYS(fchmodat), SCMP_SYS(chown),
              SCMP_SYS(fchownat),  SCMP_SYS(lchown),    SCMP_SYS(truncate), SCMP_SYS(mknod),
              SCMP_SYS(mknodat),   SCMP_SYS(openat2)})
            refuse(call, EACCES);
        for (scmp_datum_t bit : {scmp_datum_t(O_WRONLY), scmp_datum_t(O_RDWR),
                                 scmp_datum_t(O_CREAT), scmp_datum_t(O_TRUNC)}) {
            if (rc == 0)
                rc = ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(openat), 1,
                                        argument(2, SCMP_CMP_MASKED_EQ, bit, bit));
            if (rc == 0)
                rc = ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(open), 1,
                                        argument(1, SCMP_CMP_MASKED_EQ, bit, bit));
        }
    }
    if (rc == 0) rc = ::seccomp_load(filter);
    ::seccomp_release(filter);
    return rc == 0 ? "" : std::string("seccomp: ") + std::strerror(-rc);
}

[[noreturn]] void runChild(int resultFd, int memoryFd, Access access,
                           const std::function<void(Result &result)> &work) {
    std::set_new_handler(outOfMemory);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ::_exit(123);
    for (int signal : kEndingSignals) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            std::signal(signal, SIG_DFL);
    }
    // A crash ends the child at once, whatever handler the program set
    // (a sanitizer's among them): it is reported as the signal it was.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        std::signal(signal, SIG_DFL);
    // A file past its size limit is a failed write (the result's too).
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Both out of the way of their places first, so that neither takes the
    // other's.
    resultFd = ::fcntl(resultFd, F_DUPFD_CLOEXEC, kMemoryFd + 1);
    memoryFd = ::fcntl(memoryFd, F_DUPFD_CLOEXEC, kMemoryFd + 1);
    if (resultFd < 0 || memoryFd < 0 || ::dup2(resultFd, kResultFd) < 0 ||
        ::dup2(memoryFd, kMemoryFd) < 0)
        ::_exit(124);
    const int input = ::open("/dev/null", O_RDONLY);
    if (input >= 0 && input != 0) {
        ::dup2(input, 0);
        ::close(input);
    }
    ::close_range(kMemoryFd + 1, ~0U, 0);

    const Limits &limit = limits();
    struct rlimit core {
        0, 0
    };
    ::setrlimit(RLIMIT_CORE, &core);
    const rlim_t cpu = rlim_t(std::ceil(limit.seconds));
    struct rlimit processor {
        cpu, cpu + 1
    };
    ::setrlimit(RLIMIT_CPU, &processor);
    const uint64_t inUse = addressSpaceInUse();
    const uint64_t space = inUse + addressSpaceAllowed(inUse, limit.memoryBytes);
    struct rlimit address {
        rlim_t(space), rlim_t(space)
    };
    if (::setrlimit(RLIMIT_AS, &address) != 0)
        send(kError, std::string("cannot limit its memory: ") + std::strerror(errno));
    // The memory file (and any file a writer makes) no larger than the
    // memory it may take, nor than the program's own limit.
    struct rlimit fileSize {};
    if (::getrlimit(RLIMIT_FSIZE, &fileSize) == 0) {
        const rlim_t most = rlim_t(addressSpaceAllowed(inUse, limit.memoryBytes));
        gFileSizeLimitIsTheProgramsOwn = fileSize.rlim_cur < most;
        fileSize.rlim_cur = std::min(fileSize.rlim_cur, most);
        fileSize.rlim_max = std::min(fileSize.rlim_max, most);
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
    }
    if (std::string problem = installFilter(access); !problem.empty())
        send(kError, "cannot set up its sandbox: " + problem);

    MemoryResult result;
    try {
        work(result);
    } catch (const std::bad_alloc &) {
        outOfMemory();
    } catch (const CommandFailure &failure) {
        send(kFailure, std::string(1, char(failure.status)) + failure.message);
    } catch (const std::exception &error) {
        send(kError, std::string("stopped on the exception \"") + error.what() + "\"");
    } catch (...) {
        send(kError, "stopped on an exception");
    }
    result.sendIt();
}

double secondsSince(const timespec &start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) * 1e-9;
}

std::string secondsText(double seconds) {
    std::ostringstream out;
    out << seconds << " s";
    return out.str();
}

std::string signalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "crashed with signal 11";
    case SIGABRT: return "aborted (signal 6)";
    default: return "crashed with signal " + std::to_string(signal);
    }
}

void reapLeft();

// Children whose whole result came and that may still be leaving: reaped
// at the next run, else when the program ends.
std::vector<pid_t> &leftToReap() {
    static std::vector<pid_t> *children = [] {
        std::atexit(reapLeft);
        return new std::vector<pid_t>;
    }();
    return *children;
}

void reapLeft() {
    for (pid_t child : leftToReap())
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    leftToReap().clear();
}

// The memory file's `size` bytes, sealed against any change first; an
// empty Bytes with `damaged` set when the child left it otherwise.
Bytes mapResult(int memoryFd, uint64_t size, bool &damaged) {
    damaged = true;
    if (::fcntl(memoryFd, F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) !=
        0)
        return {};
    struct stat info {};
    if (::fstat(memoryFd, &info) != 0 || uint64_t(info.st_size) < size) return {};
    damaged = false;
    if (size == 0) return {};
    void *mapped = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED | MAP_POPULATE, memoryFd, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto unmap = [size](const void *at) { ::munmap(const_cast<void *>(at), size_t(size)); };
    return Bytes(static_cast<const char *>(mapped), size_t(size),
                 std::shared_ptr<const void>(mapped, unmap));
}

// While the child works, the program readies memory for what it builds
// from the result, when it owns its allocator (Limits::readiesHeap): the C
// library's allocator is set to serve blocks of up to 256 MiB from its heap
// and to keep up to 512 MiB of freed memory there, and blocks of about the
// size wanted are touched once and given back to it. The scene's arrays
// then land on pages already there instead of faulting in one by one after
// the child is done; the reading in the program gets that for free, as its
// arrays reuse what the reader freed (the allocator's own thresholds rise
// with the reader's large blocks).
void readyHeap(uint64_t wanted) {
    constexpr size_t kPiece = size_t(8) << 20, kMost = size_t(256) << 20;
    if (wanted == 0 || !limits().readiesHeap) return;
    static const bool tuned = mallopt(M_MMAP_THRESHOLD, int(kMost)) == 1 &&
                              mallopt(M_TRIM_THRESHOLD, int(2 * kMost)) == 1;
    if (!tuned) return;
    std::vector<char *> pieces;
    const auto page = size_t(::sysconf(_SC_PAGESIZE));
    for (size_t total = 0; total < std::min<uint64_t>(wanted, kMost); total += kPiece) {
        auto *piece = static_cast<char *>(std::malloc(kPiece));
        if (piece == nullptr) break;
        for (size_t at = 0; at < kPiece; at += page) piece[at] = 0;
        pieces.push_back(piece);
    }
    for (auto at = pieces.rbegin(); at != pieces.rend(); ++at) std::free(*at);
}

}  // namespace

bool isolates() { return true; }

Bytes run(const std::string &file, const std::string &what, Access access,
          const std::function<void(Result &result)> &work, uint64_t heapToReady) {
    reapLeft();
    if (!limits().apart) {
        HeldResult result;
        work(result);
        return result.take();
    }
    auto failed = [&](const std::string &reason) -> std::string {
        fail(file + ": " + what + " failed (" + reason + ")");
    };
    const int memoryFd = ::memfd_create("filterhost-result", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memoryFd < 0)
        failed(std::string("cannot make its result's memory: ") + std::strerror(errno));
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(memoryFd);
        failed(std::string("cannot make its pipe: ") + std::strerror(error));
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::close(memoryFd);
        failed(std::string("cannot start it: ") + std::strerror(error));
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        runChild(pipeFds[1], memoryFd, access, work);
    }
    ::close(pipeFds[1]);
    readyHeap(heapToReady);

    const Limits &limit = limits();
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    // The head (kind and count), then a failure's message.
    char head[1 + sizeof(uint64_t)] = {};
    size_t headGot = 0;
    std::string message;
    size_t got = 0;  // of the message
    bool damaged = false;
    bool timedOut = false;
    for (;;) {
        const double left = limit.seconds - secondsSince(start);
        if (left <= 0) {
            timedOut = true;
            break;
        }
        const bool inHead = headGot < sizeof head;
        if (!inHead && (head[0] == kResult || got == message.size())) break;
        pollfd wanted{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&wanted, 1, int(std::min(left * 1000.0 + 1, 1e9)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char *into = inHead ? head + headGot : message.data() + got;
        const size_t room = inHead ? sizeof head - headGot : message.size() - got;
        const ssize_t n = ::read(pipeFds[0], into, room);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (inHead) {
            headGot += size_t(n);
            if (headGot == sizeof head) {
                uint64_t size = 0;
                std::memcpy(&size, head + 1, sizeof size);
                // The child cannot have made more than its memory.
                if (size > limit.memoryBytes) {
                    damaged = true;
                    break;
                }
                if (head[0] != kResult) message.resize(size_t(size));
            }
        } else {
            got += size_t(n);
        }
    }
    ::close(pipeFds[0]);
    if (!timedOut && !damaged && headGot == sizeof head && head[0] == kResult) {
        uint64_t size = 0;
        std::memcpy(&size, head + 1, sizeof size);
        Bytes result;
        try {
            result = mapResult(memoryFd, size, damaged);
        } catch (...) {
            ::close(memoryFd);
            ::kill(child, SIGKILL);
            leftToReap().push_back(child);
            throw;
        }
        ::close(memoryFd);
        if (!damaged) {
            // The whole result: the child's leaving (its memory given
            // back) is not waited for.
            leftToReap().push_back(child);
            return result;
        }
    } else {
        ::close(memoryFd);
    }
    if (timedOut || damaged)  // a child that may still be writing
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (damaged) failed("sent a damaged result");
    if (timedOut || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU))
        failed("took longer than " + secondsText(limit.seconds));
    if (WIFSIGNALED(status)) failed(signalName(WTERMSIG(status)));
    if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemory)
        failed("ran out of its " +
               describeSize(addressSpaceAllowed(addressSpaceInUse(), limit.memoryBytes)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || headGot < sizeof head)
        failed("ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
               " and no result");
    if (got != message.size()) failed("sent a damaged result");
    const char kind = head[0];
    if (kind == kFailure && message.size() >= 1) {
        throw CommandFailure{int(static_cast<unsigned char>(message[0])), message.substr(1)};
    }
    if (kind == kError) failed(message);
    fail(file + ": " + what + " failed (sent a result of an unknown kind)");
}

}  // namespace filterhost::sandbox
