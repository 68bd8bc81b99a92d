// convert_result.cpp -- the record of one conversion, and reading the
// counts out of the program's messages.
#include "convert_result.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "scene_data.h"

namespace filterhost {
namespace {

// The decimal number at `at`, moving `at` past it; nullopt when none.
std::optional<uint64_t> numberAt(const std::string &text, std::size_t &at) {
    // Gathers the value digit by digit. On success `at` rests on the first character that is not a
    // digit, so the caller can go on matching from there.
    uint64_t value = 0;
    std::size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        // Tested before multiplying, so that value * 10 + 9 always fits in 64 bits. The bound is
        // 1844674407370955160, so 18446744073709551609 is the largest number accepted; a longer or
        // larger one gives nullopt with `at` left among its digits.
        if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + uint64_t(text[at] - '0');
        ++at;
    }
    if (at == start) return std::nullopt;
    return value;
}

// Moves `at` only on a match, so that a caller can try several wordings at one place. `at` must
// not lie past the end of the text, or compare() throws.
bool follows(const std::string &text, std::size_t &at, const char *word) {
    const std::string expected = word;
    if (text.compare(at, expected.size(), expected) != 0) return false;
    at += expected.size();
    return true;
}

// Counts one shape and, for a group, its members.
void countShape(const HostShape &shape, int depth, uint64_t &vertices, uint64_t &faces) {
    // A hidden group returns here too, so its members are left out even when they are not hidden
    // themselves.
    if (shape.status & HOST_STATUS_HIDDEN) return;
    if (shape.status & HOST_STATUS_GROUP) {
        // Top-level shapes come in at depth 1. A group at kMaxGroupDepth is not entered, which
        // bounds the recursion.
        if (depth < kMaxGroupDepth)
            for (const HostShape *child = shape.firstChild; child; child = child->nextSibling)
                countShape(*child, depth + 1, vertices, faces);
        return;
    }
    if (shape.patch) return;
    // A negative count adds nothing; cast directly, -1 would become the largest 64-bit number.
    vertices += uint64_t(std::max(shape.vertexCount, 0));
    faces += uint64_t(std::max(shape.faceCount, 0));
}

}  // namespace

// Only the first marker counts: "bad tag at byte 12: ..." gives 12, and a first marker without
// digits after it gives nullopt even when another follows.
std::optional<uint64_t> byteOffsetIn(const std::string &message) {
    static const std::string marker = " at byte ";
    const std::size_t found = message.find(marker);
    if (found == std::string::npos) return std::nullopt;
    std::size_t at = found + marker.size();
    return numberAt(message, at);
}

bool keptShapesIn(const std::string &message, uint64_t &whole, uint64_t &inPart) {
    // The last parenthesis that counts shapes kept.
    for (std::size_t open = message.rfind('('); open != std::string::npos;
         open = open == 0 ? std::string::npos : message.rfind('(', open - 1)) {
        std::size_t at = open + 1;
        std::optional<uint64_t> first = numberAt(message, at);
        if (!first ||
            !(follows(message, at, " shapes kept") || follows(message, at, " shape kept")))
            continue;
        // For "(2 shapes kept whole, 1 in part)" the number 2 is taken here, then " whole" and ",
        // " are stepped over and 1 becomes inPart. Each of these pieces may be missing, and inPart
        // then stays 0. Neither output is touched when the function returns false.
        whole = *first;
        inPart = 0;
        follows(message, at, " whole");
        if (follows(message, at, ", ")) {
            if (std::optional<uint64_t> part = numberAt(message, at);
                part && follows(message, at, " in part"))
                inPart = *part;
        }
        return true;
    }
    return false;
}

void countMeshes(const std::vector<HostShape *> &shapes, uint64_t &vertices, uint64_t &faces) {
    vertices = faces = 0;
    for (const HostShape *shape : shapes) countShape(*shape, 1, vertices, faces);
}

std::string formatConvertResult(const ConvertResult &result) {
    nlohmann::json record = {{"status", result.status},
                             {"message", result.message},
                             {"offset", nullptr},
                             {"shapes_whole", result.shapesWhole},
                             {"shapes_in_part", result.shapesInPart},
                             {"vertices", result.vertices},
                             {"faces", result.faces}};
    if (result.offset) record["offset"] = *result.offset;
    // Indent -1 keeps the record on one line. The replace handler turns bytes that are not UTF-8
    // into U+FFFD, where the default handler would throw.
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<ConvertResult> parseConvertResult(const std::string &text) {
    // With exceptions off, malformed text gives a discarded value, which is no object and so ends
    // at the next test.
    nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    if (!record.is_object()) return std::nullopt;
    ConvertResult result;
    auto text_of = [&](const char *key, std::string &into) {
        if (auto it = record.find(key); it != record.end() && it->is_string())
            into = it->get<std::string>();
    };
    auto count_of = [&](const char *key, uint64_t &into) {
        if (auto it = record.find(key); it != record.end() && it->is_number_unsigned())
            into = it->get<uint64_t>();
    };
    text_of("status", result.status);
    // A record without a status keeps the default "failed" and passes; only an unknown word is
    // refused.
    if (result.status != "ok" && result.status != "salvaged" && result.status != "failed")
        return std::nullopt;
    text_of("message", result.message);
    // The null written for a missing offset is not an unsigned number, so it reads back as an
    // empty optional.
    if (auto it = record.find("offset"); it != record.end() && it->is_number_unsigned())
        result.offset = it->get<uint64_t>();
    count_of("shapes_whole", result.shapesWhole);
    count_of("shapes_in_part", result.shapesInPart);
    count_of("vertices", result.vertices);
    count_of("faces", result.faces);
    return result;
}

}  // namespace filterhost
