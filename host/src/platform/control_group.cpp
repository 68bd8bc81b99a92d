// control_group.cpp -- the memory a Linux control group still lets the
// process take.
#include "platform/control_group.h"

#include <fstream>
#include <sstream>

namespace standin::platform {
namespace {

// Larger values mean "no limit" (cgroup v1 writes its unlimited as a page
// multiple near 2^63).
constexpr unsigned long long kUnlimited = 1ULL << 62;

std::optional<unsigned long long> numberIn(const std::string &path) {
    std::ifstream file(path);
    std::string word;
    if (!(file >> word) || word.empty() ||
        word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;  // missing, or "max"
    try {
        return std::stoull(word);
    } catch (...) {
        return std::nullopt;
    }
}

// The group at `path` and every group above it.
template <class Visit>
void eachGroupUp(std::string path, Visit visit) {
    for (;;) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        visit(path == "/" ? std::string() : path);
        if (path.empty() || path == "/") return;
        const std::size_t slash = path.rfind('/');
        path = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    }
}

}  // namespace

std::optional<unsigned long long> controlGroupHeadroom(const std::string &root,
                                                       const std::string &membership) {
    std::optional<unsigned long long> least;
    auto consider = [&](const std::string &folder, const char *limitFile, const char *usageFile) {
        const std::optional<unsigned long long> limit = numberIn(folder + "/" + limitFile);
        if (!limit || *limit >= kUnlimited) return;
        const unsigned long long usage = numberIn(folder + "/" + usageFile).value_or(0);
        const unsigned long long headroom = *limit > usage ? *limit - usage : 0;
        if (!least || headroom < *least) least = headroom;
    };
    std::istringstream lines(membership);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (id == "0" && controllers.empty()) {
            eachGroupUp(path, [&](const std::string &group) {
                consider(root + group, "memory.max", "memory.current");
                consider(root + "/unified" + group, "memory.max", "memory.current");
            });
            continue;
        }
        std::istringstream names(controllers);
        std::string name;
        while (std::getline(names, name, ','))
            if (name == "memory")
                eachGroupUp(path, [&](const std::string &group) {
                    consider(root + "/memory" + group, "memory.limit_in_bytes",
                             "memory.usage_in_bytes");
                });
    }
    return least;
}

}  // namespace standin::platform
