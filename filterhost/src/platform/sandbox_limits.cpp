// sandbox_limits.cpp -- the limits of isolated work and their spelling on
// the command line, alike on every system.
#include "sandbox.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace filterhost::sandbox {

namespace {
// Both bounds count as allowed: 16 MiB at the least, 2^50 bytes (1 PiB) at the most. A double
// holds whole numbers of that size exactly, so comparing as doubles in parseSize loses nothing.
constexpr uint64_t kLeastMemory = uint64_t{16} << 20;
constexpr uint64_t kMostMemory = uint64_t{1} << 50;
}  // namespace

// One object for the whole process, made at the first call. Callers get a reference, so a change
// made through it is what later calls see.
Limits &limits() {
    static Limits current;
    return current;
}

std::optional<uint64_t> parseSize(const std::string &text) {
    // strtod would also take leading spaces, a sign, "inf" or "nan"; asking for a digit or a point
    // first keeps these out. A lone "." passes here but is left over as the unit and refused
    // below.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.'))
        return std::nullopt;
    char *end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    std::string unit(end);
    // "MiB" and "MB" both shrink to "M", so either spelling counts in powers of 1024.
    if (unit.size() >= 2 && (unit.substr(1) == "iB" || unit.substr(1) == "B")) unit.resize(1);
    double scale = 1;
    if (unit.empty() || unit == "B")
        scale = 1;
    else if (unit == "K" || unit == "k")
        scale = 1024.0;
    else if (unit == "M" || unit == "m")
        scale = 1024.0 * 1024;
    else if (unit == "G" || unit == "g")
        scale = 1024.0 * 1024 * 1024;
    else if (unit == "T" || unit == "t")
        scale = 1024.0 * 1024 * 1024 * 1024;
    else
        return std::nullopt;
    const double bytes = number * scale;
    // A number too large for a double, such as "1e999", becomes infinite and is refused here.
    if (!std::isfinite(bytes) || bytes < double(kLeastMemory) || bytes > double(kMostMemory))
        return std::nullopt;
    return uint64_t(bytes);
}

std::string describeSize(uint64_t bytes) {
    static const char *const units[] = {"GiB", "MiB", "KiB"};
    static const int shifts[] = {30, 20, 10};
    for (int i = 0; i < 3; ++i) {
        const uint64_t unit = uint64_t{1} << shifts[i];
        // Takes the largest unit that gives whole eighths: 1610612736 bytes is "1.5 GiB", while 1
        // GiB plus 1 MiB is no multiple of 128 MiB and becomes "1025 MiB".
        if (bytes >= unit && bytes % (unit / 8) == 0) {
            std::ostringstream out;
            out << double(bytes) / double(unit) << ' ' << units[i];
            return out.str();
        }
    }
    return std::to_string(bytes) + " bytes";
}

}  // namespace filterhost::sandbox
