// batch_plan.cpp -- finding the inputs of a batch and naming its outputs.
#include "batch_plan.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "output_guard.h"
#include "scene_files.h"

namespace filterhost {
namespace fs = std::filesystem;
namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool startsWith(const std::string &text, const char *head) { return text.rfind(head, 0) == 0; }

// True when `path` is the destination folder (same file).
bool isFolder(const fs::path &path, const fs::path &folder) {
    // equivalent compares the files themselves, so another spelling of the path or a symbolic link
    // still matches. An error, such as a destination not made yet, counts as no match.
    std::error_code error;
    return fs::equivalent(path, folder, error) && !error;
}

// The input is the path to open; the relative part decides where the output goes below the
// destination.
struct Found {
    std::string input;
    fs::path relative;
};

// Every readable file below `source` (a folder), with its path relative to it.
void searchFolder(Session &session, const fs::path &source, const fs::path &destination,
                  std::vector<Found> &found) {
    std::error_code error;
    fs::recursive_directory_iterator it(source, fs::directory_options::skip_permission_denied,
                                        error);
    if (error) usageError("cannot read " + source.string() + ": " + error.message());
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) usageError("cannot read " + it->path().string() + ": " + error.message());
        const fs::directory_entry &entry = *it;
        // An entry whose type cannot be read answers false to both questions and is passed over
        // instead of ending the search.
        std::error_code ignored;
        if (entry.is_directory(ignored)) {
            // Without this, outputs of an earlier run could come back as inputs. Only the descent
            // into the folder is cancelled; the loop goes on with its neighbours.
            if (startsWith(entry.path().filename().string(), kWorkFolderPrefix) ||
                isFolder(entry.path(), destination))
                it.disable_recursion_pending();
            continue;
        }
        if (!entry.is_regular_file(ignored)) continue;
        const std::string path = entry.path().string();
        if (!session.fromFormat.empty() || canReadFile(session, path))
            found.push_back({path, entry.path().lexically_relative(source)});
    }
}

// The relative path with its extension (and a ".gz" before it) in place of
// the output format's.
fs::path outputName(fs::path relative, const std::string &extension) {
    // "a/b.v3d.gz" first becomes "a/b.v3d" and then "a/b.glb". A plain "b.gz" has no inner
    // extension, so only the one replacement below applies and gives "b.glb".
    if (lowerCase(relative.extension().string()) == ".gz" && relative.stem().has_extension())
        relative.replace_extension();
    relative.replace_extension(extension);
    return relative;
}

// `name` made unique among `taken` (compared in lower case): "a.glb",
// "a.1.glb", "a.2.glb", ...
fs::path uniqueName(const fs::path &name, std::set<std::string> &taken) {
    fs::path candidate = name;
    // The insert both tests a name and claims it, so the loop ends at the first free one. Each try
    // starts again from the original name, giving "a.2.glb" and not "a.1.2.glb". Lower case
    // matters where the file system treats "A.glb" and "a.glb" as one file.
    for (uint64_t n = 1; !taken.insert(lowerCase(candidate.string())).second; ++n) {
        fs::path numbered = name;
        numbered.replace_extension("." + std::to_string(n) + name.extension().string());
        candidate = numbered;
    }
    return candidate;
}

}  // namespace

std::vector<BatchItem> planBatch(Session &session, const BatchLayout &layout) {
    const fs::path destination = layout.destination;
    std::error_code destinationError;
    if (fs::exists(destination, destinationError) &&
        !fs::is_directory(destination, destinationError))
        usageError(layout.destination +
                   " is not a folder (batch writes its outputs into a folder)");
    std::vector<Found> found;
    for (const std::string &source : layout.sources) {
        std::error_code error;
        const fs::file_status status = fs::status(source, error);
        if (!fs::exists(status))
            usageError("cannot read " + source + ": " +
                       (error ? error.message() : std::string("No such file or directory")));
        if (fs::is_directory(status)) {
            // searchFolder compares only the entries below a source with the destination, so a
            // source that is itself the destination has to be refused here.
            if (isFolder(source, destination))
                usageError(layout.destination +
                           " is also a source: give another folder for the "
                           "outputs");
            searchFolder(session, source, destination, found);
            continue;
        }
        // A file named directly keeps only its file name as relative path, so its output lands in
        // the destination itself.
        checkFileKinds(session, {source}, nullptr);
        found.push_back({source, fs::path(source).filename()});
    }
    // Directory iteration has no fixed order. Sorting makes the numbers given to clashing names,
    // and the share each shard takes, the same in every run over the same files.
    std::sort(found.begin(), found.end(),
              [](const Found &a, const Found &b) { return a.input < b.input; });
    // The same file named through two sources is converted once.
    std::set<std::string> seen;
    std::set<std::string> taken;
    std::vector<BatchItem> items;
    for (const Found &file : found) {
        // Normalising makes "in/./a.obj" and "in/a.obj" the same key. Skipping the duplicate
        // before uniqueName keeps it from using up an output name.
        if (!seen.insert(fs::path(file.input).lexically_normal().string()).second) continue;
        fs::path name =
            outputName(layout.flat ? file.relative.filename() : file.relative, layout.extension);
        // Names are made unique relative to the destination. With flat set, "x/a.obj" and
        // "y/a.obj" both ask for "a.glb", and the second gets "a.1.glb".
        BatchItem item{file.input, (destination / uniqueName(name, taken)).string(), false};
        // The second test compares the paths as text, so it needs neither file to exist.
        if (sameFile(item.input, item.output) ||
            fs::path(item.input).lexically_normal() == fs::path(item.output).lexically_normal())
            usageError(item.output + " would replace its input");
        items.push_back(std::move(item));
    }
    // An output must replace none of the inputs.
    std::set<std::string> inputs;
    // This takes a second pass because an output may match an input that comes later in the list;
    // the set has to be complete before the first lookup.
    for (const BatchItem &item : items)
        inputs.insert(fs::path(item.input).lexically_normal().string());
    for (const BatchItem &item : items)
        if (inputs.count(fs::path(item.output).lexically_normal().string()))
            usageError(item.output + " is also an input");
    return items;
}

std::optional<Shard> parseShard(const std::string &text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    auto number = [](const std::string &digits) -> std::optional<uint64_t> {
        // Digits alone are accepted, which refuses signs, blanks and a second slash. Nine of them
        // at most cannot overflow, so stoull does not throw here.
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        return std::stoull(digits);
    };
    std::optional<uint64_t> index = number(text.substr(0, slash));
    std::optional<uint64_t> count = number(text.substr(slash + 1));
    // A count of zero must not get through, as takeShard divides by it; the index runs from 1 to
    // the count.
    if (!index || !count || *count == 0 || *index == 0 || *index > *count) return std::nullopt;
    return Shard{*index, *count};
}

std::vector<BatchItem> takeShard(const std::vector<BatchItem> &items, const Shard &shard) {
    std::vector<BatchItem> taken;
    // Items are dealt out in turn: shard 2/3 of seven items takes positions 1 and 4, counted from
    // zero. Shards 1 to N together cover each item once, provided every run plans the same list.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (i % shard.count == shard.index - 1) taken.push_back(items[i]);
    return taken;
}

void markCurrentOutputs(std::vector<BatchItem> &items) {
    for (BatchItem &item : items) {
        std::error_code inputError, outputError;
        const fs::file_time_type input = fs::last_write_time(item.input, inputError);
        const fs::file_time_type output = fs::last_write_time(item.output, outputError);
        // A missing output sets its error and is therefore not skipped. Equal times do not count
        // as newer, so such an item is converted again.
        item.skip = !inputError && !outputError && output > input &&
                    fs::is_regular_file(item.output, outputError);
    }
}

std::optional<uint64_t> parseSize(const std::string &text) {
    std::size_t used = 0;
    double value = 0;
    try {
        // stod reads as much as forms a number and leaves the count of characters used; what
        // follows is taken as the unit. It throws when there is no number or it is out of range.
        value = std::stod(text, &used);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    // stod would also take leading blanks, signs, "inf" and "nan"; requiring a digit first refuses
    // them.
    if (!(value >= 0) || text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    std::string unit = lowerCase(text.substr(used));
    double scale = 1;
    static const std::pair<const char *, double> kUnits[] = {{"", 1},
                                                             {"b", 1},
                                                             {"k", 1024.0},
                                                             {"kib", 1024.0},
                                                             {"kb", 1024.0},
                                                             {"m", 1048576.0},
                                                             {"mib", 1048576.0},
                                                             {"mb", 1048576.0},
                                                             {"g", 1073741824.0},
                                                             {"gib", 1073741824.0},
                                                             {"gb", 1073741824.0},
                                                             {"t", 1099511627776.0},
                                                             {"tib", 1099511627776.0},
                                                             {"tb", 1099511627776.0}};
    bool known = false;
    // The unit must match a whole entry, so trailing text or a blank before the unit makes the
    // size malformed.
    for (const auto &[name, factor] : kUnits)
        if (unit == name) {
            scale = factor;
            known = true;
        }
    // The bound lies below 2^63, so the conversion to uint64_t stays in range.
    if (!known || value * scale >= 9.0e18) return std::nullopt;
    // Adding a half rounds to the nearest byte: "1.5k" gives 1536, and "0.3k", which is 307.2,
    // gives 307.
    return uint64_t(value * scale + 0.5);
}

std::string formatSize(uint64_t bytes) {
    static const char *const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    double value = double(bytes);
    int unit = 0;
    // Stops at the last unit, so larger values stay in TiB. 1536 is divided once and prints as
    // "1.5 KiB".
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[64];
    // Below 1024 the integer itself is printed, so the count is exact.
    if (unit == 0)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(text, sizeof text, "%.3g %s", value, kUnits[unit]);
    return text;
}

}  // namespace filterhost
