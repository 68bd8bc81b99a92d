// sandbox.h -- work on untrusted input run apart from the program: in a
// child process with limits on its memory and time, no network and no new
// programs (sandbox_linux.cpp), or, where the system offers no such child,
// in the program itself (sandbox_none.cpp).  CMake builds one of them.
//
// The work writes its result as bytes (Result); the program gets those
// bytes back (Bytes) only when the work ended normally.  A crash, an abort, a hang or a limit
// reached in the work is a failure of the command:
//
//     filterhost: model.ply: the .ply reader failed (crashed with signal 11)
//     filterhost: model.ply: the .ply reader failed (ran out of its 2 GiB)
//     filterhost: model.ply: the .ply reader failed (took longer than 60 s)
#ifndef FILTERHOST_SANDBOX_H
#define FILTERHOST_SANDBOX_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace filterhost::sandbox {

struct Limits {
    // Memory the work may take beyond what it starts with (address space).
    uint64_t memoryBytes = uint64_t{2} << 30;
    // Wall-clock time and processor time, each.
    double seconds = 60;
    // false: the work runs in the program, without limits (the baseline
    // of the benchmark that measures what the child costs).
    bool apart = true;
    // true: the process is the program itself, which owns its allocator and
    // may tune it, so that while a reader runs apart the program readies its
    // heap for the scene it will build (a library embedded in another
    // program leaves the allocator as its host set it).
    bool readiesHeap = false;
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

// Where the work writes its result: bytes appended in order.  In a child
// process they lie in memory the program then maps (sandbox_linux.cpp), so
// that nothing is copied on the way back.
class Result {
   public:
    void append(const void *data, size_t size) {
        if (size > 0) std::memcpy(extend(size), data, size);
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    // `size` more bytes at the end, to be filled: where they start.
    char *extend(size_t size) {
        if (size > capacity_ - size_) grow(std::max(size_ + size, capacity_ * 2));
        char *at = data_ + size_;
        size_ += size;
        return at;
    }
    // Room for `total` bytes in all, made at once.
    void reserve(size_t total) {
        if (total > capacity_) grow(total);
    }
    size_t size() const { return size_; }
    const char *data() const { return data_; }

   protected:
    Result() = default;
    ~Result() = default;
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    // Makes room for at least `total` bytes, keeping the first size_:
    // sets data_ and capacity_.  Memory that cannot be had ends the work as
    // memory running out does.
    virtual void grow(size_t total) = 0;
    char *data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// What the work handed back: its bytes, which stay while a copy of this
// lives (a copy shares them).
class Bytes {
   public:
    Bytes() = default;
    explicit Bytes(std::string text) {
        auto held = std::make_shared<const std::string>(std::move(text));
        data_ = held->data();
        size_ = held->size();
        owner_ = std::move(held);
    }
    // `size` bytes at `data`, held by `owner`.
    Bytes(const char *data, size_t size, std::shared_ptr<const void> owner)
        : owner_(std::move(owner)), data_(data), size_(size) {}
    const char *data() const { return data_; }
    size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }

   private:
    std::shared_ptr<const void> owner_;
    const char *data_ = "";
    size_t size_ = 0;
};

// A Result in the program's own memory (the work run in the program).
class HeldResult final : public Result {
   public:
    HeldResult() = default;
    Bytes take() {
        Bytes bytes(data_ ? data_ : "", size_, std::move(buffer_));
        data_ = nullptr;
        size_ = capacity_ = 0;
        return bytes;
    }

   private:
    void grow(size_t total) override {
        std::shared_ptr<char[]> bigger(new char[total]);  // not zeroed: filled as it grows
        if (size_ > 0) std::memcpy(bigger.get(), data_, size_);
        buffer_ = std::move(bigger);
        data_ = buffer_.get();
        capacity_ = total;
    }
    std::shared_ptr<char[]> buffer_;
};

// Runs `work` apart and returns the bytes it wrote.  A failure of the work
// itself (a CommandFailure it throws) is that failure; memory running out
// is "ran out of its ..."; any other ending of the work fails the command
// with "FILE: the WHAT failed (REASON)".  `file` names the file, `what`
// the work ("the .ply reader").  `heapToReady`: about how much memory the
// program will build from the result (0: none to speak of); the program
// readies up to that much of its heap while the work runs apart.
Bytes run(const std::string &file, const std::string &what, Access access,
          const std::function<void(Result &result)> &work, uint64_t heapToReady = 0);

// Whether run() isolates the work (false: the work runs in the program).
bool isolates();

}  // namespace filterhost::sandbox

#endif  // FILTERHOST_SANDBOX_H
