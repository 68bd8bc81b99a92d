// document_reader.h -- a small reader of Cinema 4D documents for the tests,
// written independently of the filter's writer: it checks every length it
// meets against the bytes that are really there.
#ifndef C4DPLUG_TESTS_DOCUMENT_READER_H
#define C4DPLUG_TESTS_DOCUMENT_READER_H

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace testdoc {

inline uint32_t be32(const std::vector<unsigned char> &b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           uint32_t{b[at + 3]};
}
inline int32_t int32At(const std::vector<unsigned char> &b, size_t at) {
    return static_cast<int32_t>(be32(b, at));
}
inline float floatAt(const std::vector<unsigned char> &b, size_t at) {
    const uint32_t v = be32(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

struct Chunk {
    int32_t type = 0;
    int32_t length = 0;
    std::vector<unsigned char> payload;  // the `length` bytes after the header
};

struct Object {
    int32_t length = 0;         // the object chunk's length field
    std::vector<Chunk> chunks;  // nested chunks, the closing end marker left out
};

struct Document {
    std::string magic, tag;
    int32_t bodyLength = 0;
    int32_t constant = 0;
    std::vector<Object> objects;
};

// Parses a whole file.  Returns nullopt (and the reason in `error`) when a
// length disagrees with the bytes, a chunk runs past its parent, an end
// marker is missing, or bytes follow the final end marker.
inline std::optional<Document> parse(const std::vector<unsigned char> &b, std::string &error) {
    Document doc;
    if (b.size() < 24) {
        error = "shorter than header and end marker";
        return std::nullopt;
    }
    doc.magic.assign(b.begin(), b.begin() + 4);
    doc.bodyLength = int32At(b, 4);
    doc.tag.assign(b.begin() + 8, b.begin() + 12);
    doc.constant = int32At(b, 12);
    if (static_cast<int64_t>(doc.bodyLength) != static_cast<int64_t>(b.size()) - 16) {
        error = "body length is not file size - 16";
        return std::nullopt;
    }
    size_t at = 16;
    for (;;) {
        if (b.size() - at < 8) {
            error = "top-level chunk header cut off";
            return std::nullopt;
        }
        const int32_t type = int32At(b, at), length = int32At(b, at + 4);
        at += 8;
        if (type == 0) {
            if (length != 0) {
                error = "end marker with a length";
                return std::nullopt;
            }
            break;
        }
        if (type != 5020) {
            error = "top-level chunk is not an object";
            return std::nullopt;
        }
        if (length < 0 || static_cast<size_t>(length) > b.size() - at) {
            error = "object runs past the file";
            return std::nullopt;
        }
        const size_t end = at + static_cast<size_t>(length);
        Object object;
        object.length = length;
        bool closed = false;
        while (at < end) {
            if (end - at < 8) {
                error = "nested chunk header cut off";
                return std::nullopt;
            }
            Chunk chunk;
            chunk.type = int32At(b, at);
            chunk.length = int32At(b, at + 4);
            at += 8;
            if (chunk.type == 0) {
                closed = true;
                if (chunk.length != 0 || at != end) {
                    error = "object end marker is not its last 8 bytes";
                    return std::nullopt;
                }
                break;
            }
            if (chunk.length < 0 || static_cast<size_t>(chunk.length) > end - at) {
                error = "nested chunk runs past its object";
                return std::nullopt;
            }
            chunk.payload.assign(b.begin() + at, b.begin() + at + chunk.length);
            at += static_cast<size_t>(chunk.length);
            object.chunks.push_back(std::move(chunk));
        }
        if (!closed) {
            error = "object without end marker";
            return std::nullopt;
        }
        doc.objects.push_back(std::move(object));
    }
    if (at != b.size()) {
        error = "bytes after the end marker";
        return std::nullopt;
    }
    return doc;
}

inline std::vector<int32_t> chunkTypes(const Object &object) {
    std::vector<int32_t> types;
    for (const Chunk &c : object.chunks) types.push_back(c.type);
    return types;
}

inline const Chunk *find(const Object &object, int32_t type) {
    for (const Chunk &c : object.chunks)
        if (c.type == type) return &c;
    return nullptr;
}

// The name an object description carries.
inline std::string nameOf(const Object &object) {
    const Chunk *info = find(object, 5021);
    if (info == nullptr || info->payload.size() < 94) return "<no description>";
    const size_t length = (size_t{info->payload[92]} << 8) | info->payload[93];
    if (info->payload.size() != 94 + length) return "<bad name length>";
    return std::string(info->payload.begin() + 94, info->payload.end());
}

// The int32 words of a list chunk after its count and 0 (vertex, face, pair).
inline std::vector<int32_t> listWords(const Chunk &chunk) {
    std::vector<int32_t> words;
    for (size_t at = 8; at + 4 <= chunk.payload.size(); at += 4)
        words.push_back(int32At(chunk.payload, at));
    return words;
}

}  // namespace testdoc

#endif  // C4DPLUG_TESTS_DOCUMENT_READER_H
