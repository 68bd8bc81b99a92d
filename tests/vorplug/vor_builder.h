// vor_builder.h -- helpers for the VOR filter tests: a builder of VOR byte
// streams, temporary files and a reader of what the export wrote.
#ifndef TESTS_VORPLUG_VOR_BUILDER_H
#define TESTS_VORPLUG_VOR_BUILDER_H

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "test_platform.h"

using Bytes = std::vector<uint8_t>;

// Appends big-endian items; tags go out as written.
class VorBuilder {
   public:
    // Takes exactly four characters with no length check, so the text must have at least four;
    // anything beyond the fourth is dropped.
    VorBuilder &tag(const char *text) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(text[i]));
        return *this;
    }
    // Shifts an unsigned copy, highest byte first, so negative values keep their two's complement
    // bits: 1 gives 00 00 00 01, and -1 gives four FF bytes.
    VorBuilder &i32(int32_t value) {
        uint32_t v = uint32_t(value);
        for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(uint8_t(v >> shift));
        return *this;
    }
    // Sends the float's bit pattern through i32, with no numeric conversion: 1.0f goes out as 3F
    // 80 00 00.
    VorBuilder &f32(float value) {
        int32_t v;
        std::memcpy(&v, &value, 4);
        return i32(v);
    }
    VorBuilder &byte(uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    VorBuilder &raw(const Bytes &more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    VorBuilder &fill(std::size_t count, uint8_t value) {
        bytes_.insert(bytes_.end(), count, value);
        return *this;
    }

    // Common records.
    VorBuilder &header(int32_t version = 1) { return tag("AVOR").i32(version); }
    // The nine floats are 0 to 8, all different, so a reader that swaps or skips one shows it.
    VorBuilder &view() {
        tag("VIEW");
        for (int i = 0; i < 9; ++i) f32(float(i));
        return *this;
    }
    VorBuilder &colour(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return tag("COLR").byte(r).byte(g).byte(b).byte(a);
    }
    // "GEOM" with the given vertices (x, y, z each) and faces.
    VorBuilder &geom(const std::vector<float> &xyz, const std::vector<std::vector<int32_t>> &faces,
                     int32_t smoothing = 0) {
        // Each face takes one word for its vertex count plus one per index, so a triangle needs 4.
        int32_t words = 0;
        for (const auto &face : faces) words += int32_t(face.size()) + 1;
        // The coordinates must come in whole triples: the division drops a remainder, while the
        // loop below still writes those floats and the size would no longer match.
        const int32_t v = int32_t(xyz.size() / 3);
        // The size counts what follows it: 16 bytes for the four integers, 12 per vertex and 4 per
        // face word. One triangle gives 16 + 36 + 16 = 68.
        tag("GEOM").i32(16 + 12 * v + 4 * words).i32(v).i32(int32_t(faces.size())).i32(words);
        i32(smoothing);
        for (float c : xyz) f32(c);
        for (const auto &face : faces) {
            i32(int32_t(face.size()));
            for (int32_t index : face) i32(index);
        }
        return *this;
    }
    VorBuilder &triangle() { return geom({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}}); }
    // A 2 x 2 degree-1 patch with weights.
    VorBuilder &patch(int32_t param1 = 3, int32_t param2 = 4) {
        // The 124 bytes after the size field are 7 integers (28), two runs of 4 knots (32) and 4
        // points of 4 floats (64). Changing any of these means changing the size too.
        tag("NURB").i32(124).i32(2).i32(2).i32(4).i32(4).i32(1).i32(param1).i32(param2);
        for (float k : {0.f, 0.f, 1.f, 1.f}) f32(k);
        for (float k : {0.f, 0.f, 1.f, 1.f}) f32(k);
        for (int p = 0; p < 4; ++p) f32(float(p)).f32(float(p) + 0.5f).f32(0).f32(1);
        return *this;
    }
    // "MAPP" with 20 fields and `imageLength` image bytes.
    VorBuilder &mapp(int32_t imageLength) {
        // The fields hold their own index, 0 to 19, and the image length follows them. It must not
        // be negative, since it becomes an unsigned fill count; 0 leaves no image bytes.
        tag("MAPP");
        for (int i = 0; i < 20; ++i) i32(i);
        i32(imageLength);
        return fill(std::size_t(imageLength), 0xAB);
    }
    // Each move carries three floats, all 1, after its count; with a count of 0 the closing tag
    // follows directly.
    VorBuilder &anim(int moveCount = 1) {
        tag("ANIM").i32(1).i32(2);
        tag("WAIT").i32(0).i32(0);
        tag("MOVE").i32(0).i32(0).i32(0).i32(moveCount);
        for (int i = 0; i < moveCount * 3; ++i) f32(1);
        return tag("EANI");
    }

    const Bytes &bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

   private:
    Bytes bytes_;
};

inline Bytes readFileBytes(const std::string &path) {
    // A file that cannot be opened reads as empty, so use fileExists to tell the two apart.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFileBytes(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool fileExists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
   public:
    TempDir() {
        path_ = testplatform::makeTemporaryDirectory(
            (testplatform::temporaryFolder() / "vorplug-test-XXXXXX").string());
    }
    ~TempDir() {
        // Tests may leave parts read-only: make everything writable first.
        namespace fs = std::filesystem;
        std::error_code ignored;
        if (path_.empty()) return;
        // The top directory comes first, because the walk below cannot list it without read and
        // search permission. The error_code overloads keep the destructor from throwing.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(path_, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored))
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

   private:
    std::string path_;
};

// Reads big-endian items back from a byte vector.
class ByteReader {
   public:
    // Keeps a reference, so the bytes must outlive the reader; don't pass a temporary.
    explicit ByteReader(const Bytes &bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}
    std::string tag() {
        std::string t(reinterpret_cast<const char *>(bytes_.data() + at_), 4);
        at_ += 4;
        return t;
    }
    int32_t i32() {
        // Needs four bytes left, which the caller checks with remaining(). The bytes 00 00 01 02
        // give 258.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | bytes_[at_ + i];
        at_ += 4;
        return int32_t(v);
    }
    float f32() {
        int32_t v = i32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    uint8_t byte() { return bytes_[at_++]; }
    std::size_t at() const { return at_; }
    // Valid only while the position is within the bytes; past the end the unsigned difference
    // wraps to a huge number.
    std::size_t remaining() const { return bytes_.size() - at_; }
    void skip(std::size_t n) { at_ += n; }

   private:
    const Bytes &bytes_;
    std::size_t at_;
};

#endif  // TESTS_VORPLUG_VOR_BUILDER_H
