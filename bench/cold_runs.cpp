// cold_runs.cpp -- the figures in fresh processes (row 16 several times).
#include "cold_runs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"
#include "figure_table.h"
#include "sandbox.h"

// Handed to posix_spawn so that each child inherits this process's environment; POSIX leaves the
// declaration to the program.
extern char **environ;

namespace bench {

namespace {

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One run of KIND; negative when it failed.
double runOnce(const std::string &kind, const std::vector<std::string> &args) {
    standin::setQuiet(true);
    if (kind == "import" && args.size() == 1) {
        // Fetched before the clock starts, so the loading of the filter on first use is not part
        // of the figure.
        standin::Filter &filter = vorFilter();
        const auto start = std::chrono::steady_clock::now();
        openFile(filter, args[0]);
        // Must be read before the reset empties the scene. The reset itself is timed, so the
        // import figure includes the release of what was imported.
        const bool imported = standin::topLevel().size() == 1;
        standin::reset();
        const double seconds = since(start);
        return imported ? seconds : -1;
    }
    if (kind == "gzread" && args.size() == 2)
        return timedGzread(args[0], size_t(std::strtoull(args[1].c_str(), nullptr, 10)));
    if ((kind == "export-vor" || kind == "export-c4d") && args.size() == 2) {
        standin::Filter &filter = kind == "export-vor" ? vorFilter() : c4dFilter();
        // Making the grid and its shape comes before the clock and the reset after it: unlike the
        // import, the export figure is the "save" alone.
        const GridMesh grid = makeGrid(std::strtoll(args[0].c_str(), nullptr, 10));
        standin::appendTopLevel(newGridShape(grid));
        const auto start = std::chrono::steady_clock::now();
        saveScene(filter, args[1]);
        const double seconds = since(start);
        standin::reset();
        return seconds;
    }
    if (kind == "fwrite" && args.size() == 2) {
        const std::vector<uint8_t> bytes = readWholeFile(args[0]);
        const auto start = std::chrono::steady_clock::now();
        const bool written = writeAtOnce(args[1], bytes);
        const double seconds = since(start);
        return written ? seconds : -1;
    }
    if (kind == "ply-to-v3d" && args.size() == 3 &&
        (args[2] == "child" || args[2] == "in-process")) {
        vorFilter();  // loaded before the timing, as in the warm row
        filterhost::sandbox::limits().readiesHeap = true;  // as the program sets it
        const auto start = std::chrono::steady_clock::now();
        const bool converted = convertPlyOnce(args[0], args[1], args[2] == "child");
        const double seconds = since(start);
        return converted ? seconds : -1;
    }
    if (kind == "ply" && args.size() == 2) {
        const auto start = std::chrono::steady_clock::now();
        const bool read = readPlyOnce(args[0], std::strtoll(args[1].c_str(), nullptr, 10));
        const double seconds = since(start);
        return read ? seconds : -1;
    }
    // An unknown KIND or a wrong number of arguments ends here and is reported like a failed run.
    return -1;
}

// Starts this program with --cold and the arguments; the seconds it
// printed, negative when it failed.
double coldRun(const std::vector<std::string> &args) {
    std::vector<std::string> line = {"/proc/self/exe", "--cold"};
    line.insert(line.end(), args.begin(), args.end());
    // These pointers lead into the strings of `line`, which must therefore stay unchanged until
    // the spawn. posix_spawn needs the null pointer at the end.
    std::vector<char *> argv;
    for (std::string &word : line) argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, while its error stream still goes
    // where this process's does.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const int started =
        posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own write end before reading; while it is open, read() would
    // never report the end of the data and the loop below would hang.
    close(out[1]);
    std::string text;
    char buffer[128];
    ssize_t got;
    // Reads to the end before waiting for the child, so that a child with much output cannot block
    // on a full pipe.
    while (started == 0 && (got = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    close(out[0]);
    int status = 0;
    // The order matters: `pid` means something only after a successful start, and WEXITSTATUS only
    // after WIFEXITED. A child killed by a signal counts as failed.
    if (started != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return std::strtod(text.c_str(), nullptr);
}

// Takes seconds and shows milliseconds: 0.01234 gives "12.34 ms".
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", value * 1e3);
    return text;
}

// Sorts its own copy, so the caller's run order is kept. An even count takes the mean of the
// middle two: 4, 1, 3, 2 gives 2.5. Needs at least one value.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Row 16 in fresh processes: the conversion with the reading in a child
// and in the converting process, `runs` of each in turns (child first),
// so that both meet the same state of the machine.
ColdRow plyConversionRow(const std::string &ply, int runs) {
    ColdRow row;
    row.label = "16 ply → v3d 1M, child / in process (fresh processes)";
    // Reading in a child may cost at most 5 percent more than reading in process.
    row.high = 1.05;
    const std::string output = scratchPath("cold-ply-to-vor.v3d");
    std::vector<double> child, inProcess;
    for (int run = 0; run < runs; ++run) {
        std::cerr << "cold: row 16, run " << run + 1 << " of " << runs << " of each form\n";
        child.push_back(coldRun({"ply-to-v3d", ply, output, "child"}));
        inProcess.push_back(coldRun({"ply-to-v3d", ply, output, "in-process"}));
        // One failed run gives up the whole row; both times stay at -1 and are printed as "-".
        if (child.back() < 0 || inProcess.back() < 0) {
            row.why = "failed";
            return row;
        }
    }
    row.ours = median(child);
    row.baseline = median(inProcess);
    const auto [childLow, childHigh] = std::minmax_element(child.begin(), child.end());
    const auto [inLow, inHigh] = std::minmax_element(inProcess.begin(), inProcess.end());
    char note[160];
    std::snprintf(note, sizeof note, "medians of %d each; child %.1f-%.1f, in process %.1f-%.1f ms",
                  runs, *childLow * 1e3, *childHigh * 1e3, *inLow * 1e3, *inHigh * 1e3);
    row.note = note;
    return row;
}

// Characters, not bytes, of a UTF-8 text: what it takes on a terminal.
size_t displayWidth(const std::string &text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the three bytes
        // of "→" (E2 86 92) count as one.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

// argv holds the program, --cold and KIND, then KIND's arguments from index 3 on. The status is 2
// without a KIND and 1 for a failed run; coldRun treats any status but 0 as a failure.
int runColdChild(int argc, char **argv) {
    if (argc < 3) return 2;
    try {
        const std::vector<std::string> args(argv + 3, argv + argc);
        const double result = runOnce(argv[2], args);
        if (result < 0) return 1;
        std::printf("%.9f\n", result);
        return 0;
    } catch (...) {
        return 1;
    }
}

// Collects into a list of its own and assigns `rows` only at the end, so a refused text leaves the
// caller's choice as it was.
bool parseColdRows(const std::string &text, std::vector<int> &rows) {
    std::vector<int> chosen;
    size_t at = 0;
    // The test is <= so that an empty text, or the empty word after a trailing comma as in "1,4,",
    // is still looked at and refused. After the last word `at` becomes size + 1, which ends the
    // loop.
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string word = text.substr(at, comma - at);
        char *end = nullptr;
        const long number = std::strtol(word.c_str(), &end, 10);
        if (word.empty() || *end != '\0' ||
            std::find(std::begin(kColdRowNumbers), std::end(kColdRowNumbers), number) ==
                std::end(kColdRowNumbers))
            return false;
        chosen.push_back(int(number));
        at = comma + 1;
    }
    rows = chosen;
    return true;
}

std::vector<ColdRow> measureColdRuns(const ColdChoice &choice) {
    const SizeFiles &files = filesFor(kMainMesh);
    const std::string triangles = std::to_string(kMainMesh);
    // The plain file's size serves both gzread rows, since the gzip copy unpacks to the same
    // bytes.
    const std::string capacity = std::to_string(fileSize(files.vorPlain) + 16001);
    const std::string vorOut = scratchPath("cold-export.v3d"),
                      c4dOut = scratchPath("cold-export.c4d");
    auto chosen = [&choice](int number) {
        return std::find(choice.rows.begin(), choice.rows.end(), number) != choice.rows.end();
    };
    std::vector<ColdRow> rows;
    auto add = [&rows, &chosen](int number, const char *label, const std::vector<std::string> &ours,
                                const std::vector<std::string> &baseline) {
        if (!chosen(number)) return;
        ColdRow row;
        row.label = label;
        // Ours runs before the baseline, and row 5 relies on it: its fwrite reads the file that
        // the export has just written to c4dOut.
        row.ours = coldRun(ours);
        row.baseline = coldRun(baseline);
        if (row.ours < 0 || row.baseline < 0) row.why = "failed";
        rows.push_back(row);
    };
    add(1, "1  VOR export 1M / fwrite", {"export-vor", triangles, vorOut},
        {"fwrite", files.vorPlain, scratchPath("cold-fwrite.v3d")});
    add(2, "2  VOR import 1M plain / gzread", {"import", files.vorPlain},
        {"gzread", files.vorPlain, capacity});
    add(3, "3  VOR import 1M gzip / gzread", {"import", files.vorGzip},
        {"gzread", files.vorGzip, capacity});
    add(4, "4  VOR import 1M plain / PLY ReadFile", {"import", files.vorPlain},
        {"ply", files.ply, triangles});
    add(5, "5  C4D export 1M / fwrite", {"export-c4d", triangles, c4dOut},
        {"fwrite", c4dOut, scratchPath("cold-fwrite.c4d")});
    if (chosen(16)) rows.push_back(plyConversionRow(files.ply, choice.row16Runs));
    return rows;
}

void printColdRows(std::ostream &out, const std::vector<ColdRow> &rows) {
    size_t width = 44;
    for (const ColdRow &row : rows) width = std::max(width, displayWidth(row.label));
    // Pads by hand because a printf width counts bytes, which would leave a label with "→" two
    // columns short. `width` is at least the width of every label, so the unsigned subtraction
    // cannot wrap.
    auto label = [width](const std::string &text) {
        return text + std::string(width - displayWidth(text), ' ');
    };
    const char *format = "%s %12s %12s %8s %11s %-7s %s\n";
    char line[512];
    out << "\ncold: in fresh processes (one run each unless the note says more)\n";
    std::snprintf(line, sizeof line, format, label("figure").c_str(), "ours", "baseline", "ratio",
                  "target", "", "note");
    out << line;
    for (const ColdRow &row : rows) {
        std::string ratio = "-", met;
        // A ratio and a verdict are given only when both times were measured.
        if (row.why.empty()) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", row.ours / row.baseline);
            ratio = text;
            met = verdict(row.ours / row.baseline, 0, row.high);
        }
        std::snprintf(line, sizeof line, format, label(row.label).c_str(),
                      row.ours >= 0 ? seconds(row.ours).c_str() : "-",
                      row.baseline >= 0 ? seconds(row.baseline).c_str() : "-", ratio.c_str(),
                      formatTarget(0, row.high).c_str(), met.c_str(),
                      (row.why.empty() ? row.note : row.why).c_str());
        out << line;
    }
}

}  // namespace bench
