// sandbox.h -- work on untrusted input run apart from the program: in a
// child process with limits on its memory and time, no network and no new
// programs (sandbox_linux.cpp), or, where the system offers no such child,
// in the program itself (sandbox_none.cpp).  CMake builds one of them.
//
// The work writes its result as bytes; the program gets those bytes back
// only when the work ended normally.  A crash, an abort, a hang or a limit
// reached in the work is a failure of the command:
//
//     filterhost: model.ply: the .ply reader failed (crashed with signal 11)
//     filterhost: model.ply: the .ply reader failed (ran out of its 2 GiB)
//     filterhost: model.ply: the .ply reader failed (took longer than 60 s)
#ifndef FILTERHOST_SANDBOX_H
#define FILTERHOST_SANDBOX_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace filterhost::sandbox {

struct Limits {
    // Memory the work may take beyond what it starts with (address space).
    uint64_t memoryBytes = uint64_t{2} << 30;
    // Wall-clock time and processor time, each.
    double seconds = 60;
    // false: the work runs in the program, without limits (the baseline
    // of the benchmark that measures what the child costs).
    bool apart = true;
};

// The limits of every isolated run of this command (--memory, --time-limit).
Limits &limits();

// "2G", "512M", "1.5GiB", "4096K", "1000000" (bytes) -> bytes; nullopt when
// it is not a size or is under 16 MiB.
std::optional<uint64_t> parseSize(const std::string &text);
// 2147483648 -> "2 GiB", 536870912 -> "512 MiB", 1000 -> "1000 bytes".
std::string describeSize(uint64_t bytes);

// What the work may do besides reading files and writing its result.
enum class Access {
    ReadOnly,   // no file is created, written, renamed or removed
    ReadWrite,  // files may be written (a writer that opens its own files)
};

// Runs `work` apart and returns the bytes it appended to its argument.  A
// failure of the work itself (a CommandFailure it throws) is that failure;
// memory running out is "ran out of its ..."; any other ending of the work
// fails the command with "FILE: the WHAT failed (REASON)".  `file` names the
// file, `what` the work ("the .ply reader").
std::string run(const std::string &file, const std::string &what, Access access,
                const std::function<void(std::string &result)> &work);

// Whether run() isolates the work (false: the work runs in the program).
bool isolates();

}  // namespace filterhost::sandbox

#endif  // FILTERHOST_SANDBOX_H
