// document_values.cpp -- single values of a scene document.
#include "document_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace filterhost {

using nlohmann::json;

namespace {

const char *typeName(const json &value) {
    switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::binary: return "binary data";
    case json::value_t::discarded: return "nothing";
    default: return "a number";
    }
}

}  // namespace

// Never returns. The readers depend on that: they go on to use a value without a further test. An
// empty place, which stands for the whole document, gives the problem without a prefix.
void fault(const std::string &place, const std::string &problem) {
    throw DocumentFault{place.empty() ? problem : place + ": " + problem};
}

void wrongType(const std::string &place, const json &value, const char *wanted) {
    fault(place, std::string("expected ") + wanted + ", found " + typeName(value));
}

std::string member(const std::string &place, const std::string &key) {
    return place.empty() ? key : place + "." + key;
}

std::string element(const std::string &place, std::size_t index) {
    return place + "[" + std::to_string(index) + "]";
}

const json &objectAt(const json &value, const std::string &place) {
    if (!value.is_object()) wrongType(place, value, "an object");
    return value;
}

const json &arrayAt(const json &value, const std::string &place) {
    if (!value.is_array()) wrongType(place, value, "an array");
    return value;
}

const json &arrayAt(const json &value, const std::string &place, std::size_t limit) {
    arrayAt(value, place);
    if (value.size() > limit)
        fault(place, std::to_string(value.size()) + " entries, at most " + std::to_string(limit));
    return value;
}

// Only looks for keys that are not allowed; a missing key is left for the caller to notice.
void checkKeys(const json &object, const std::string &place,
               const std::vector<std::string_view> &allowed) {
    for (const auto &item : object.items())
        if (std::find(allowed.begin(), allowed.end(), item.key()) == allowed.end())
            fault(member(place, item.key()), "unknown key");
}

int64_t integerAt(const json &value, const std::string &place, int64_t low, int64_t high) {
    // Tested first, because is_number_integer is true for unsigned values too and a number above
    // INT64_MAX would turn negative as int64_t. high must be 0 or more for the cast. low is
    // compared only when positive: INT32_MIN cast to unsigned would be huge and refuse a plain 5.
    if (value.is_number_unsigned()) {
        uint64_t number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(high) ||
            (low > 0 && number < static_cast<uint64_t>(low)))
            fault(place, std::to_string(number) + " out of range (" + std::to_string(low) + " to " +
                             std::to_string(high) + ")");
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) {
        int64_t number = value.get<int64_t>();
        if (number < low || number > high)
            fault(place, std::to_string(number) + " out of range (" + std::to_string(low) + " to " +
                             std::to_string(high) + ")");
        return number;
    }
    // The parser stores a number with a fraction or exponent as floating, so 3.0 is refused even
    // though it is whole. wrongType would only say "found a number", so the value itself is shown.
    if (value.is_number_float()) fault(place, "expected an integer, found " + value.dump());
    wrongType(place, value, "an integer");
}

bool booleanAt(const json &value, const std::string &place) {
    if (!value.is_boolean()) wrongType(place, value, "true or false");
    return value.get<bool>();
}

std::string stringAt(const json &value, const std::string &place) {
    if (!value.is_string()) wrongType(place, value, "a string");
    std::string text = value.get<std::string>();
    if (text.find('\0') != std::string::npos) fault(place, "text holds a NUL character");
    return text;
}

std::string textAt(const json &value, const std::string &place, std::size_t longest) {
    std::string text = stringAt(value, place);
    if (text.size() > longest)
        fault(place, "longer than " + std::to_string(longest) + " characters");
    return text;
}

namespace {

// The strings that stand for the numbers JSON has no literal for.
constexpr const char *kNotANumber = "NaN";
constexpr const char *kInfinity = "Infinity";
constexpr const char *kMinusInfinity = "-Infinity";

// The doubles below this in magnitude round to a finite float: FLT_MAX plus
// half its last place (2^128 - 2^103).  The shortest decimal written for
// FLT_MAX, 3.4028235e+38, lies above FLT_MAX itself.
const double kFloatRoundingLimit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);

}  // namespace

double numberAt(const json &value, const std::string &place) {
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        if (text == kNotANumber) return std::numeric_limits<double>::quiet_NaN();
        if (text == kInfinity) return std::numeric_limits<double>::infinity();
        if (text == kMinusInfinity) return -std::numeric_limits<double>::infinity();
        wrongType(place, value, "a number");
    }
    if (!value.is_number()) wrongType(place, value, "a number");
    const double number = value.get<double>();
    // Infinity is accepted only as a string above. The parser refuses 1e999 itself, so this
    // catches values put into a document in code.
    if (!std::isfinite(number)) fault(place, "number out of range");
    return number;
}

float floatAt(const json &value, const std::string &place) {
    double number = numberAt(value, place);
    // Infinities and NaN that came as strings pass through, while a finite 1e39 is a fault. The
    // test must precede the cast, which is undefined for a finite double beyond the float range.
    if (std::isfinite(number) && !(std::fabs(number) < kFloatRoundingLimit))
        fault(place, "number out of range");
    return static_cast<float>(number);
}

// The caller provides room for count floats. On a fault at one entry, those before it have already
// been written.
void floatsInto(const json &value, const std::string &place, float *floats, std::size_t count) {
    if (!value.is_array()) wrongType(place, value, "an array");
    if (value.size() != count)
        fault(place, "expected " + std::to_string(count) + " numbers, found " +
                         std::to_string(value.size()));
    for (std::size_t i = 0; i < count; ++i) floats[i] = floatAt(value[i], element(place, i));
}

json nonFiniteValue(double value) {
    // NaN is tested first: it is not greater than 0 and would come out as minus infinity. The
    // value must not be finite, as a positive number gives "Infinity" here.
    if (std::isnan(value)) return kNotANumber;
    return value > 0 ? kInfinity : kMinusInfinity;
}

json floatValue(float value) {
    if (!std::isfinite(value)) return nonFiniteValue(value);
    char text[64];
    // to_chars writes the shortest decimal that gives the same float back, and reading it as a
    // double keeps the document short: 0.1f is written as 0.1 and not 0.10000000149011612. One
    // byte is held back because to_chars writes no terminator and strtod needs one.
    auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

}  // namespace filterhost
