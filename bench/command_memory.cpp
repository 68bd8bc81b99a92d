// command_memory.cpp -- peak resident size of filterhost commands, each in a
// process of its own (wait4 gives the child's maximum resident size).
#include "command_memory.h"

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"

// Passed to posix_spawn in peakOf so that the commands run with this process's environment.
extern char **environ;

namespace bench {
namespace {

constexpr int kManyShapes = 1'000'000;

std::string emptyShapes(int shapes, const std::string &name) {
    // The length is given because the text contains zero bytes; without it the string would stop
    // after "AVOR". The last four bytes are a big-endian 1.
    std::string text("AVOR\0\0\0\1", 8);
    // 8 bytes of header, 8 a shape and 4 for the end tag: 20 bytes for one shape, 8,000,012 for a
    // million.
    text.reserve(8 + 8 * size_t(shapes) + 4);
    for (int i = 0; i < shapes; ++i) text += "SHAPESHA";
    text += "EOF ";
    const std::string path = scratchPath(name);
    if (!writeAtOnce(path, std::vector<uint8_t>(text.begin(), text.end()))) return "";
    return path;
}

// The child's maximum resident size in bytes, or -1 when it did not run
// through (`why` then says so).  The figure is at least this process's own
// peak (it survives the exec), so it is taken while this process is small.
double peakOf(std::vector<std::string> arguments, std::string &why) {
    // The parameter is a copy, so the program and its common options can go in front; the program
    // thus becomes argv[0], which posix_spawn takes as a path without searching PATH.
    arguments.insert(arguments.begin(),
                     {BENCH_FILTERHOST_PROGRAM, "--quiet", "--plugins", BENCH_PLUGIN_DIR});
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Discards what the command prints, so that the listing of a million shapes does not land
    // among the benchmark's own output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        why = "cannot start " + std::string(argv[0]);
        return -1;
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, whereas getrusage with RUSAGE_CHILDREN would give
    // the largest of all children so far.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "the command failed";
        return -1;
    }
    // Linux gives ru_maxrss in units of 1024 bytes.
    return double(usage.ru_maxrss) * 1024.0;
}

}  // namespace

std::vector<CommandMemoryRow> measureCommandMemory() {
    const std::string one = emptyShapes(1, "one-shape.v3d");
    const std::string many = emptyShapes(kManyShapes, "million-shapes.v3d");
    struct Command {
        const char *label;
        // A plain function pointer is enough because the lambdas below capture nothing.
        std::vector<std::string> (*arguments)(const std::string &input);
        double budget;
    };
    const Command commands[] = {
        {"17 info 1M empty shapes / 300 B a shape",
         [](const std::string &in) {
             return std::vector<std::string>{"info", in};
         },
         300},
        {"17a info --json 1M empty shapes / 400 B",
         [](const std::string &in) {
             return std::vector<std::string>{"info", "--json", in};
         },
         400},
        {"17b convert to .json 1M empty shapes / 400 B",
         [](const std::string &in) {
             return std::vector<std::string>{"convert", in, scratchPath("shapes-out.json")};
         },
         400},
    };
    std::vector<CommandMemoryRow> rows;
    for (const Command &command : commands) {
        CommandMemoryRow row{command.label, -1, command.budget, ""};
        if (one.empty() || many.empty()) {
            row.why = "cannot write the input files";
        } else {
            const double small = peakOf(command.arguments(one), row.why);
            // After a failed small run the large one is skipped, so `why` keeps the first reason.
            const double large = small < 0 ? -1 : peakOf(command.arguments(many), row.why);
            // Subtracting the one-shape run removes the fixed cost of the program and its filters,
            // leaving the cost of the 999,999 further shapes: a difference of 299,999,700 bytes
            // gives 300 a shape.
            if (large >= 0) row.bytesPerShape = (large - small) / double(kManyShapes - 1);
        }
        rows.push_back(row);
    }
    // Deletes the converted output at once; the two input files stay until the scratch directory
    // is removed.
    std::remove(scratchPath("shapes-out.json").c_str());
    return rows;
}

void printCommandMemoryRows(std::ostream &out, const std::vector<CommandMemoryRow> &rows) {
    const char *format = "%-44s %12s %12s %8s  %s\n";
    char line[256];
    out << "\ncommands: whole-process peak above a one-shape run, per shape\n";
    std::snprintf(line, sizeof line, format, "figure", "ours", "budget", "ratio", "note");
    out << line;
    for (const CommandMemoryRow &row : rows) {
        // The dashes remain when nothing was measured, and the note then gives the reason.
        char ours[32] = "-", budget[32], ratio[32] = "-";
        std::snprintf(budget, sizeof budget, "%.0f B", row.budget);
        std::string note = row.why;
        if (row.bytesPerShape >= 0) {
            std::snprintf(ours, sizeof ours, "%.0f B", row.bytesPerShape);
            std::snprintf(ratio, sizeof ratio, "%.3f", row.bytesPerShape / row.budget);
            // A figure equal to the budget still passes; 330 B against 300 B shows 1.100 and
            // MISSED.
            note = row.bytesPerShape <= row.budget ? "ok" : "MISSED";
        }
        std::snprintf(line, sizeof line, format, row.label.c_str(), ours, budget, ratio,
                      note.c_str());
        out << line;
    }
}

}  // namespace bench
