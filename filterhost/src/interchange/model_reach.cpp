// model_reach.cpp -- the files a model may make filterhost read.
#include "model_reach.h"

#include <filesystem>
#include <sys/stat.h>

#include "platform.h"

namespace filterhost {
namespace {

namespace fs = std::filesystem;

// `file` lies in `folder` or below (both made canonical: links followed).
bool isBelow(const fs::path &file, const fs::path &folder) {
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (d->empty()) continue;  // a trailing separator
        if (f == file.end() || *f != *d) return false;
    }
    return true;
}

fs::path canonicalOf(const fs::path &path) {
    std::error_code error;
    fs::path made = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::absolute(path).lexically_normal() : made;
}

}  // namespace

std::vector<std::string> &extraModelFolders() {
    static std::vector<std::string> folders;
    return folders;
}

std::string reachRefusal(const std::string &model, const std::string &file) {
    // A file that is not there reads nothing: the reader says it is missing.
    // Nor does a folder.
    const platform::FileKind kind = platform::openKind(file);
    if (kind == platform::FileKind::Missing || kind == platform::FileKind::Folder) return {};
    fs::path modelFolder = fs::path(model).parent_path();
    if (modelFolder.empty()) modelFolder = ".";
    const fs::path target = canonicalOf(file);
    bool inside = isBelow(target, canonicalOf(modelFolder));
    for (const std::string &folder : extraModelFolders())
        inside = inside || isBelow(target, canonicalOf(folder));
    if (!inside) return "outside the model's folder";
    return kind == platform::FileKind::Regular ? "" : "not a regular file";
}

}  // namespace filterhost
