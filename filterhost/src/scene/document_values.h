// document_values.h -- reading and writing single values of a scene
// document, shared by the shape and the material sections.
//
// Every reader takes the JSON value and its place in the document
// ("shapes[2].faces[5]") and ends the reading through fault() with a
// message that starts with that place.
#ifndef FILTERHOST_DOCUMENT_VALUES_H
#define FILTERHOST_DOCUMENT_VALUES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace filterhost {

// The one way out of the readers: every fault passes through fault().
struct DocumentFault {
    std::string message;
};

[[noreturn]] void fault(const std::string &place, const std::string &problem);
[[noreturn]] void wrongType(const std::string &place, const nlohmann::json &value,
                            const char *wanted);

// Places: "a.b" for a member, "a[3]" for an element.
std::string member(const std::string &place, const std::string &key);
std::string element(const std::string &place, std::size_t index);

// The value itself, once it is checked to be an object / an array.
const nlohmann::json &objectAt(const nlohmann::json &value, const std::string &place);
const nlohmann::json &arrayAt(const nlohmann::json &value, const std::string &place);
// An array of at most `limit` entries.
const nlohmann::json &arrayAt(const nlohmann::json &value, const std::string &place,
                              std::size_t limit);

// Rejects keys that the object may not hold, so that a misspelt key is not
// silently dropped; the first unknown key, in the object's order, is the
// fault.
void checkKeys(const nlohmann::json &object, const std::string &place,
               const std::vector<std::string_view> &allowed);

bool booleanAt(const nlohmann::json &value, const std::string &place);
// An integer within [low, high]; a number written with a fraction or an
// exponent (2.0, 1e3) is not an integer.
int64_t integerAt(const nlohmann::json &value, const std::string &place, int64_t low, int64_t high);
// Host texts end at the first NUL, so a text holding one is refused.
std::string stringAt(const nlohmann::json &value, const std::string &place);
// A text of at most `longest` characters.
std::string textAt(const nlohmann::json &value, const std::string &place, std::size_t longest);
// A number; the strings "NaN", "Infinity" and "-Infinity" stand for the
// values JSON has no literal for.
double numberAt(const nlohmann::json &value, const std::string &place);
// A number that rounds to a finite float, or one of those three strings.
float floatAt(const nlohmann::json &value, const std::string &place);

// An array of exactly `count` numbers, stored in `floats`.
void floatsInto(const nlohmann::json &value, const std::string &place, float *floats,
                std::size_t count);

// A fixed-length array of numbers, e.g. a point [x, y, z].
template <std::size_t N>
std::array<float, N> floatsAt(const nlohmann::json &value, const std::string &place) {
    std::array<float, N> result{};
    floatsInto(value, place, result.data(), N);
    return result;
}

// A float as the shortest decimal that reads back as the same float, so
// that 0.1f is written as 0.1 rather than 0.10000000149011612; NaN and the
// infinities as "NaN", "Infinity" and "-Infinity".
nlohmann::json floatValue(float value);
// "NaN", "Infinity" or "-Infinity" for a value that is not finite.
nlohmann::json nonFiniteValue(double value);

}  // namespace filterhost

#endif
