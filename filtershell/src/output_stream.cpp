// output_stream.cpp -- buffered big-endian output with in-place patches.
#include "filtershell/output_stream.h"

#include <sys/types.h>

#include <cstring>

namespace filtershell {

// Fills the buffer to its last byte and flushes only when another byte must go in, so a run may be
// split across two file writes. The loop also ends on a failed stream, because flush() empties the
// buffer either way.
void OutputStream::putBytes(const void *data, std::size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    while (size > 0) {
        if (used_ == capacity_) flush();
        std::size_t n = capacity_ - used_;
        if (n > size) n = size;
        std::memcpy(buffer_ + used_, bytes, n);
        used_ += n;
        bytes += n;
        size -= n;
    }
}

void OutputStream::putItems(const void *items, std::size_t count, std::size_t size,
                            void (*store)(unsigned char *, const void *, std::size_t)) {
    const auto *in = static_cast<const unsigned char *>(items);
    while (count > 0) {
        // Items are never split: with 3 bytes free and 4-byte items, the buffer goes out 3 bytes
        // short of full. Without this flush, n would be 0 and the loop would never end.
        if (capacity_ - used_ < size) flush();
        std::size_t n = (capacity_ - used_) / size;
        if (n > count) n = count;
        store(buffer_ + used_, in, n);
        used_ += size * n;
        in += size * n;
        count -= n;
    }
}

void OutputStream::putWords(const void *words, std::size_t count) {
    putItems(words, count, 4, byteorder::storeBig32Array);
}

void OutputStream::putHalves(const void *halves, std::size_t count) {
    putItems(halves, count, 2, byteorder::storeBig16Array);
}

bool OutputStream::flush() {
    if (used_ > 0 && !failed_ && std::fwrite(buffer_, 1, used_, file_) != used_) failed_ = true;
    // Counted even when the write failed, so position() keeps advancing and the put loops get
    // their room back.
    flushed_ += static_cast<int64_t>(used_);
    used_ = 0;
    return !failed_;
}

void OutputStream::rewind(int64_t offset) {
    if (offset >= flushed_) {
        // With flushed_ 100 and used_ 20, going back to 110 just sets used_ to 10.
        used_ = static_cast<std::size_t>(offset - flushed_);
        return;
    }
    // The buffered bytes all lie after it: dropped, and the file goes back.
    used_ = 0;
    if (!failed_ && fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) failed_ = true;
    flushed_ = offset;
}

void OutputStream::patch(int64_t offset, const unsigned char *bytes, std::size_t size) {
    if (offset >= flushed_) {
        std::memcpy(buffer_ + (offset - flushed_), bytes, size);
        return;
    }
    // Part of it is in the file already: write everything out, then go back.
    if (!flush()) return;
    // flush() has moved flushed_ to the end of the output, so the last seek puts the file back
    // where the next flush must append.
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fwrite(bytes, 1, size, file_) != size ||
        fseeko(file_, static_cast<off_t>(flushed_), SEEK_SET) != 0)
        failed_ = true;
}

}  // namespace filtershell
