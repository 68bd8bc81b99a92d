// registration.cpp -- the #SPEC line of a filter's registration text.
//
// Grammar: "#SPEC" then options separated by blanks.  -export and -import
// are flags; -name, -realname, -ext, -creator, -type, -scale, -X, -Y, -Z
// take a value written between two pairs of single quotes (''VOR''), between
// single quotes ('VOR'), or bare (1.0).  Any other word, an option without
// its value, an unterminated quote, a missing -name, a scale that is not a
// finite non-zero number, or axis letters that do not name X, Y and Z once
// each (each optionally after '-') make the line malformed.  Only the first
// line of the text is read.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "rizodova/running.h"

namespace standin::internal {

namespace {

class SpecReader {
   public:
    explicit SpecReader(const std::string &line) : line_(line) {}

    bool atEnd() {
        skipBlanks();
        return at_ >= line_.size();
    }

    // The next blank-separated word.
    std::string word() {
        skipBlanks();
        const std::size_t start = at_;
        while (at_ < line_.size() && !isBlank(line_[at_])) ++at_;
        return line_.substr(start, at_ - start);
    }

    // An option's value; false when it is missing or its quote never ends.
    bool value(std::string &out) {
        skipBlanks();
        if (at_ >= line_.size()) return false;
        if (line_.compare(at_, 2, "''") == 0) return quoted("''", out);
        if (line_[at_] == '\'') return quoted("'", out);
        if (line_[at_] == '-' && at_ + 1 < line_.size() &&
            std::isalpha(static_cast<unsigned char>(line_[at_ + 1])))
            return false;  // the next option, not a value
        out = word();
        return true;
    }

   private:
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }
    void skipBlanks() {
        while (at_ < line_.size() && isBlank(line_[at_])) ++at_;
    }
    bool quoted(const std::string &quote, std::string &out) {
        const std::size_t start = at_ + quote.size();
        const std::size_t end = line_.find(quote, start);
        if (end == std::string::npos) return false;
        out = line_.substr(start, end - start);
        at_ = end + quote.size();
        return true;
    }

    const std::string &line_;
    std::size_t at_ = 0;
};

bool parseScale(const std::string &text, double &scale) {
    if (text.empty()) return false;
    char *end = nullptr;
    scale = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(scale) && scale != 0.0;
}

std::string *valueField(Registration &registration, const std::string &option) {
    if (option == "-name") return &registration.name;
    if (option == "-realname") return &registration.realName;
    if (option == "-ext") return &registration.extension;
    if (option == "-creator") return &registration.creator;
    if (option == "-type") return &registration.fileType;
    if (option == "-X") return &registration.axisX;
    if (option == "-Y") return &registration.axisY;
    if (option == "-Z") return &registration.axisZ;
    return nullptr;
}

bool readOption(SpecReader &reader, const std::string &option, Registration &registration,
                bool &named) {
    if (option == "-export") return registration.canExport = true;
    if (option == "-import") return registration.canImport = true;
    std::string value;
    if (option == "-scale") return reader.value(value) && parseScale(value, registration.scale);
    std::string *field = valueField(registration, option);
    if (field == nullptr || !reader.value(value)) return false;
    *field = value;
    if (option == "-name") named = !value.empty();
    return true;
}

}  // namespace

}  // namespace standin::internal

namespace standin {

std::optional<Registration> parseRegistration(const std::string &text) {
    const std::string line = text.substr(0, text.find_first_of("\r\n"));
    internal::SpecReader reader(line);
    if (reader.word() != "#SPEC") return std::nullopt;
    Registration registration;
    bool named = false;
    while (!reader.atEnd()) {
        const std::string option = reader.word();
        if (!internal::readOption(reader, option, registration, named)) return std::nullopt;
    }
    if (!named || !internal::transformIsSound(registration)) return std::nullopt;
    return registration;
}

}  // namespace standin
