// transfer_support.h -- helpers for the texture-transfer tests: an
// independent JPEG decoder, scratch directories, environment overrides and
// a reader of big-endian items.
#ifndef TESTS_VORPLUG_TRANSFER_SUPPORT_H
#define TESTS_VORPLUG_TRANSFER_SUPPORT_H

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>
#include <zlib.h>

#include "filtershell/output_stream.h"
#include "host/standin.h"
#include "host/zureru.h"
#include "test_platform.h"

namespace transfer_test {

using Bytes = std::vector<uint8_t>;

// The native form the host gives a path in host form (as the export opens
// it and names it in its messages).
inline std::string nativeForm(const std::string &hostPath) {
    std::vector<char> buffer(hostPath.begin(), hostPath.end());
    buffer.push_back('\0');
    const char *native = UnixPath2MsDOSPath(buffer.data());
    return native ? native : "";
}

// The host's diagnostic lines so far, one a line, for a search in them.
inline std::string diagnosticText() {
    std::string text;
    for (const std::string &line : standin::diagnostics()) text += line + "\n";
    return text;
}

// What an independent decode of a JPEG stream shows.
struct DecodedJpeg {
    int width = 0;
    int height = 0;
    int components = 0;
    bool jfif = false;
    bool adobe = false;
    bool progressive = false;
    bool allQuantisationOne = true;
    J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
    Bytes pixels;  // as stored, no colour conversion for four components
};

// The manager has to stay the first member: the library only hands back a pointer to it, and
// decodeTrapExit casts that pointer to the whole DecodeTrap to reach the jump buffer.
struct DecodeTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

extern "C" inline void decodeTrapExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<DecodeTrap *>(info->err)->jump, 1);
}

// Decodes into plain locals (no destructors across the jump); false on error.
inline bool decodeInto(const uint8_t *data, size_t size, DecodedJpeg *out, uint8_t **pixels) {
    jpeg_decompress_struct info;
    DecodeTrap trap;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = decodeTrapExit;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char *>(data), (unsigned long)size);
    jpeg_read_header(&info, TRUE);
    out->jfif = info.saw_JFIF_marker;
    out->adobe = info.saw_Adobe_marker;
    out->progressive = info.progressive_mode;
    out->colourSpace = info.jpeg_color_space;
    for (int t = 0; t < NUM_QUANT_TBLS; ++t)
        if (info.quant_tbl_ptrs[t])
            for (int k = 0; k < DCTSIZE2; ++k)
                if (info.quant_tbl_ptrs[t]->quantval[k] != 1) out->allQuantisationOne = false;
    info.out_color_space = info.jpeg_color_space == JCS_YCbCr ? JCS_RGB : info.jpeg_color_space;
    jpeg_start_decompress(&info);
    out->width = int(info.output_width);
    out->height = int(info.output_height);
    out->components = info.output_components;
    const size_t row = size_t(info.output_width) * size_t(info.output_components);
    *pixels = static_cast<uint8_t *>(std::malloc(row * info.output_height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW target = *pixels + row * info.output_scanline;
        jpeg_read_scanlines(&info, &target, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

inline std::optional<DecodedJpeg> decodeJpeg(const uint8_t *data, size_t size) {
    DecodedJpeg decoded;
    uint8_t *pixels = nullptr;
    const bool ok = decodeInto(data, size, &decoded, &pixels);
    if (ok && pixels)
        decoded.pixels.assign(pixels,
                              pixels + size_t(decoded.width) * decoded.height * decoded.components);
    std::free(pixels);
    if (!ok) return std::nullopt;
    return decoded;
}

inline std::optional<DecodedJpeg> decodeJpeg(const Bytes &bytes) {
    return decodeJpeg(bytes.data(), bytes.size());
}

// The stream holds a start-of-frame marker for baseline DCT (FF C0).
inline bool hasBaselineFrame(const Bytes &bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) return true;
    return false;
}

inline Bytes readWholeFile(std::FILE *file) {
    Bytes bytes;
    std::fflush(file);
    std::rewind(file);
    uint8_t block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    return bytes;
}

// The export's stream over a temporary file, as the export's shell makes
// one (a small buffer, so that long runs cross it).
class ScratchOutput {
   public:
    ScratchOutput() : file_(testplatform::scratchFile()) { open(); }
    ~ScratchOutput() {
        if (file_) std::fclose(file_);
    }
    ScratchOutput(const ScratchOutput &) = delete;
    ScratchOutput &operator=(const ScratchOutput &) = delete;

    filtershell::OutputStream *stream() { return stream_ ? &*stream_ : nullptr; }
    // Everything put so far.
    Bytes bytes() {
        stream_->flush();
        return readWholeFile(file_);
    }
    // Empties the file and starts a new stream over it.
    void clear() {
        std::fflush(file_);
        if (ftruncate(fileno(file_), 0) != 0) std::abort();
        std::rewind(file_);
        open();
    }

   private:
    void open() {
        if (file_) stream_.emplace(file_, buffer_, sizeof buffer_);
    }
    std::FILE *file_;
    unsigned char buffer_[4096];
    std::optional<filtershell::OutputStream> stream_;
};

// A fresh, empty directory, removed with everything in it at the end.
class ScratchDirectory {
   public:
    ScratchDirectory() {
        path_ = testplatform::makeTemporaryDirectory(
            (testplatform::temporaryFolder() / "transfer-test-XXXXXX").string());
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;
    const std::string &path() const { return path_; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        return names;
    }

   private:
    std::string path_;
};

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class EnvironmentOverride {
   public:
    EnvironmentOverride(const char *name, std::optional<std::string> value) : name_(name) {
        if (const char *old = std::getenv(name)) old_ = old;
        testplatform::setEnvironment(name, value ? value->c_str() : nullptr);
    }
    ~EnvironmentOverride() {
        testplatform::setEnvironment(name_.c_str(), old_ ? old_->c_str() : nullptr);
    }
    EnvironmentOverride(const EnvironmentOverride &) = delete;
    EnvironmentOverride &operator=(const EnvironmentOverride &) = delete;

   private:
    std::string name_;
    std::optional<std::string> old_;
};

// Changes the working directory for one scope.
class WorkingDirectory {
   public:
    explicit WorkingDirectory(const std::string &path) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(old_, ignored);
    }
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

   private:
    std::filesystem::path old_;
};

// Reads big-endian items from a byte string, failing softly at the end.
class ItemReader {
   public:
    explicit ItemReader(const Bytes &bytes, size_t at = 0) : bytes_(bytes), at_(at) {}
    size_t offset() const { return at_; }
    size_t remaining() const { return at_ <= bytes_.size() ? bytes_.size() - at_ : 0; }
    std::string tag() {
        if (remaining() < 4) return "";
        std::string text(bytes_.begin() + long(at_), bytes_.begin() + long(at_) + 4);
        at_ += 4;
        return text;
    }
    int32_t i32() {
        if (remaining() < 4) {
            at_ = bytes_.size();
            return 0;
        }
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v = (v << 8) | bytes_[at_ + size_t(k)];
        at_ += 4;
        return int32_t(v);
    }
    float f32() {
        const int32_t v = i32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    uint8_t byte() { return remaining() ? bytes_[at_++] : 0; }
    Bytes take(size_t count) {
        const size_t n = count < remaining() ? count : remaining();
        Bytes out(bytes_.begin() + long(at_), bytes_.begin() + long(at_ + n));
        at_ += n;
        return out;
    }
    // Offset of the next occurrence of a tag from the current place, or npos.
    size_t find(const char *text) const {
        for (size_t i = at_; i + 4 <= bytes_.size(); ++i)
            if (std::memcmp(bytes_.data() + i, text, 4) == 0) return i;
        return std::string::npos;
    }
    void seek(size_t at) { at_ = at; }

   private:
    const Bytes &bytes_;
    size_t at_;
};

// A w x h image of `components` bytes per pixel with a smooth ramp.
inline Bytes rampImage(int width, int height, int components) {
    Bytes pixels(size_t(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                pixels[(size_t(y) * width + x) * components + c] =
                    uint8_t((x * 8 + y * 4 + c * 40) & 0xFF);
    return pixels;
}

// Writes a PNG of 8-bit samples: 1 channel grey, 2 grey and alpha, 3 RGB,
// 4 RGBA.  False when the file cannot be written.
inline bool writePng(const std::string &path, int width, int height, int channels,
                     const Bytes &pixels) {
    static const uint8_t colourType[5] = {0, 0, 4, 2, 6};
    auto be32 = [](Bytes &out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
    };
    auto chunk = [&](Bytes &out, const char *type, const Bytes &data) {
        be32(out, uint32_t(data.size()));
        Bytes typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        be32(out, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
    };
    Bytes header;
    be32(header, uint32_t(width));
    be32(header, uint32_t(height));
    header.insert(header.end(), {8, colourType[channels], 0, 0, 0});
    Bytes raw;
    const size_t row = size_t(width) * channels;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), pixels.begin() + long(row * y), pixels.begin() + long(row * (y + 1)));
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    Bytes packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), uLong(raw.size())) != Z_OK) return false;
    packed.resize(packedSize);
    Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", {});
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && ok;
}

}  // namespace transfer_test

#endif  // TESTS_VORPLUG_TRANSFER_SUPPORT_H
