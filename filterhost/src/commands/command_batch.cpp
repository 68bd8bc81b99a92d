// command_batch.cpp -- `filterhost batch SRC... DEST --to EXT`: converts
// every readable file under the sources into DEST, each in a child process
// of its own, and reports file by file what became of it.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "batch_plan.h"
#include "batch_run.h"
#include "batch_thumbnails.h"
#include "commands.h"
#include "file_output.h"
#include "platform.h"
#include "platform_process.h"
#include "scene_files.h"

namespace filterhost {
namespace {

using Clock = std::chrono::steady_clock;

// Address space a child gets by default: an equal share of the machine's
// memory for each job, and never less than this.
constexpr uint64_t kLeastDefaultMemory = uint64_t(1) << 30;

// What the command line gave. addBatchCommand binds the fields to CLI11, which fills them while
// parsing, and `batch` reads them when the command runs.
struct BatchOptions {
    std::vector<std::string> paths;  // SRC... DEST
    bool flat = false;
    bool force = false;
    bool dryRun = false;
    bool salvage = false;
    std::string shapes;
    // The two option pointers are kept for their count(), which tells an option that was not given
    // from one given with an empty or default value.
    CLI::Option *shapesOption = nullptr;
    CLI::Option *bakeSizeOption = nullptr;
    // 0 means not given, as the range check on --jobs refuses an explicit 0; `batch` then uses the
    // number of processors.
    unsigned jobs = 0;
    double timeout = 120;
    std::string memory;
    std::string report;
    std::string shard;
    bool thumbnails = false;
};

// The order matters: Tally counts by position and takes position 2 as "failed", and the report
// writes its summary fields in this order.
const char *const kStatuses[] = {"ok", "salvaged", "failed", "crashed", "timeout", "skipped"};

// Counts the endings by status. `done` is raised separately by the caller, once for each ended
// item.
struct Tally {
    uint64_t counts[6] = {};
    uint64_t done = 0;
    uint64_t &operator[](const std::string &status) {
        for (int i = 0; i < 6; ++i)
            if (status == kStatuses[i]) return counts[i];
        // A status that is not in the list counts as failed, so it still shows up in the exit
        // status.
        return counts[2];
    }
    // Salvaged items are not included, so the progress line does not show them as failures.
    uint64_t failures() { return (*this)["failed"] + (*this)["crashed"] + (*this)["timeout"]; }
};

// The progress line on a terminal, redrawn at most ten times a second.
class ProgressLine {
   public:
    ProgressLine(bool draws, uint64_t total) : draws_(draws), total_(total), start_(Clock::now()) {}

    void draw(Tally &tally) {
        if (!draws_) return;
        const Clock::time_point now = Clock::now();
        // Also after the line was taken off for a message: the next draw
        // waits for its tenth of a second.
        if (everDrawn_ && now - last_ < std::chrono::milliseconds(100)) return;
        // Also the start of the next pause. The first draw does not wait, since everDrawn_ is
        // still false then.
        last_ = now;
        drawn_ = everDrawn_ = true;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        // The average since the start, skipped items included. It is 0 until something is done,
        // and the time left then stays "--:--".
        const double rate = seconds > 0 ? double(tally.done) / seconds : 0;
        std::string left = "--:--";
        if (rate > 0) {
            // With 30 of 120 done in 15 s the rate is 2 a second; 90 / 2 + 0.5 is cut to 45 and
            // shown as "0:45".
            const uint64_t remaining = uint64_t(double(total_ - tally.done) / rate + 0.5);
            char text[32];
            std::snprintf(text, sizeof text, "%llu:%02llu", (unsigned long long)(remaining / 60),
                          (unsigned long long)(remaining % 60));
            left = text;
        }
        // "\r" goes back to the start of the line, and "\033[K" clears what a longer earlier line
        // left behind. No newline is written, so the next draw lands on the same line.
        std::fprintf(stderr, "\rbatch: %llu of %llu done, %llu failed, %.1f files/s, %s left\033[K",
                     (unsigned long long)tally.done, (unsigned long long)total_,
                     (unsigned long long)tally.failures(), rate, left.c_str());
        std::fflush(stderr);
    }

    // Takes the line off before other text is printed.
    void clear() {
        // Writes nothing when no line stands there, so error output that is not a terminal stays
        // free of control codes.
        if (drawn_) std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }

   private:
    bool draws_;
    uint64_t total_;
    Clock::time_point start_, last_;
    bool drawn_ = false;  // the line stands on the terminal now
    bool everDrawn_ = false;
};

nlohmann::ordered_json recordOf(const BatchItem &item, const FileOutcome &outcome) {
    const ConvertResult &r = outcome.result;
    // "offset" is entered as null to hold its place: ordered_json keeps the order of insertion, so
    // the fields come in the same order whether or not an offset is known. Seconds are rounded to
    // thousandths, 1.23456 to 1.235.
    nlohmann::ordered_json record = {{"input", item.input},
                                     {"output", item.output},
                                     {"status", outcome.status},
                                     {"message", r.message},
                                     {"offset", nullptr},
                                     {"shapes_whole", r.shapesWhole},
                                     {"shapes_in_part", r.shapesInPart},
                                     {"vertices", r.vertices},
                                     {"faces", r.faces},
                                     {"seconds", std::round(outcome.seconds * 1000) / 1000}};
    if (r.offset) record["offset"] = *r.offset;
    return record;
}

std::string jsonLine(const nlohmann::ordered_json &value) {
    // An indent of -1 puts the value on one line, as one object a line requires. File names and
    // messages may hold bytes that are not UTF-8; `replace` writes a replacement character for
    // them where dump would otherwise throw.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string summaryText(Tally &tally, uint64_t inputs, double seconds, int interruption) {
    char text[256];
    std::snprintf(
        text, sizeof text,
        "batch: %llu inputs: %llu ok, %llu salvaged, %llu failed, %llu crashed, %llu timed "
        "out, %llu skipped (%.1f s)%s",
        (unsigned long long)inputs, (unsigned long long)tally["ok"],
        (unsigned long long)tally["salvaged"], (unsigned long long)tally["failed"],
        (unsigned long long)tally["crashed"], (unsigned long long)tally["timeout"],
        (unsigned long long)tally["skipped"], seconds, interruption ? ", interrupted" : "");
    return text;
}

void printDryRun(const std::vector<BatchItem> &items) {
    // The whole list is built first and written in one call.
    std::string text;
    uint64_t skipped = 0;
    for (const BatchItem &item : items) {
        if (item.skip) {
            ++skipped;
            text += "skip " + item.input + " (" + item.output + " is newer)\n";
        } else {
            text += "convert " + item.input + " -> " + item.output + "\n";
        }
    }
    text += std::to_string(items.size() - skipped) + " to convert, " + std::to_string(skipped) +
            " to skip\n";
    // The flush is checked as well, because buffered text may fail only when it is really written,
    // for instance on a full disk.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        fail("cannot write to standard output");
}

uint64_t memoryLimit(const BatchOptions &options, unsigned jobs) {
    if (!options.memory.empty()) {
        // The size given holds for each child and is not divided among the jobs. The dereference
        // below relies on usageError not returning.
        std::optional<uint64_t> size = parseSize(options.memory);
        if (!size)
            usageError("--memory: \"" + options.memory +
                       "\" is not a size (such as 512M, 2G or 0 "
                       "for no limit)");
        return *size;
    }
    // 0 stands for an unknown size and leaves the children without a limit. Otherwise 16 GiB and 8
    // jobs give 2 GiB each, while 2 GiB and 4 jobs would give 512 MiB and are raised to 1 GiB.
    // `jobs` must not be 0.
    const uint64_t machine = platform::physicalMemory();
    return machine == 0 ? 0 : std::max(machine / jobs, kLeastDefaultMemory);
}

void batch(Session &session, const BatchOptions &options) {
    // The last path is the destination and the ones before it are sources, so the split further
    // down needs at least two.
    if (options.paths.size() < 2)
        usageError("batch: give at least one source and the destination folder");
    if (session.toFormat.empty())
        usageError("batch: give the output format with --to EXT (--to glb, --to v3d, ...)");
    // "GLB", "glb" and ".glb" all end up as ".glb". Reading front() relies on the check for an
    // empty format above.
    std::string extension = session.toFormat;
    if (extension.front() != '.') extension.insert(extension.begin(), '.');
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // The output format must be one that can be written.
    const std::string probe = "output" + extension;
    checkFileKinds(session, {}, &probe);
    // The negated comparison also refuses NaN, for which every comparison is false. The upper
    // bound keeps the later conversion to clock ticks in range: 1e7 s is 1e16 ns, well within 64
    // bits.
    if (options.timeout <= 0 || !(options.timeout < 1e7))
        usageError("--timeout: give a number of seconds above 0");
    // Starts as the default Shard, so the dereferences below hold a value when --shard was not
    // given.
    std::optional<Shard> shard = Shard{};
    if (!options.shard.empty() && !(shard = parseShard(options.shard)))
        usageError("--shard: \"" + options.shard + "\" is not K/N with 1 <= K <= N");
    const unsigned jobs = options.jobs > 0 ? options.jobs : platform::processorCount();
    const uint64_t memory = memoryLimit(options, jobs);

    BatchLayout layout;
    layout.sources.assign(options.paths.begin(), options.paths.end() - 1);
    layout.destination = options.paths.back();
    layout.extension = extension;
    layout.flat = options.flat;
    // planBatch is not told about the shard and plans the whole batch, so the output names it
    // picks do not depend on which part this run takes.
    std::vector<BatchItem> items = takeShard(planBatch(session, layout), *shard);
    // Sets the skip marks that the dry run and runBatch go by; with --force none are set here.
    if (!options.force) markCurrentOutputs(items);
    // Leaves before the program's path is looked up and before anything is created, so a dry run
    // only reads and prints.
    if (options.dryRun) {
        printDryRun(items);
        return;
    }
    const std::string program = platform::programPath().string();
    if (program.empty()) fail("batch: cannot find the program's own file to run for each input");

    BatchSettings settings;
    settings.program = program;
    // These go before the subcommand's name and serve both `convert` and `render`, so only options
    // that both accept belong here.
    settings.common = {"--quiet", "--plugins", session.pluginDirectory()};
    if (!session.fromFormat.empty())
        settings.common.insert(settings.common.end(), {"--from", session.fromFormat});
    if (options.salvage) settings.convert.push_back("--salvage");
    // Passed on only when given, so that otherwise the child applies its own default.
    if (options.shapesOption->count() > 0)
        settings.convert.insert(settings.convert.end(), {"--shapes", options.shapes});
    if (options.bakeSizeOption->count() > 0)
        settings.convert.insert(settings.convert.end(),
                                {"--bake-size", std::to_string(session.bakeSize)});
    settings.jobs = jobs;
    settings.timeoutSeconds = options.timeout;
    settings.memoryBytes = memory;
    settings.salvage = options.salvage;

    Tally tally;
    // Set by the callback as each item ends. After an interruption the rest keep a default outcome
    // of "failed", so the sheet and the report have to ask here first.
    std::vector<bool> ended(items.size(), false);
    ProgressLine progress(!session.quiet && platform::standardErrorIsTerminal(), items.size());
    const Clock::time_point start = Clock::now();
    int interruption = 0;
    std::vector<FileOutcome> outcomes = runBatch(
        items, settings,
        [&](std::size_t index, const FileOutcome &outcome) {
            // Called by runBatch from its own loop on this thread, so the tally and the progress
            // line need no locking.
            ended[index] = true;
            ++tally[outcome.status];
            ++tally.done;
            const std::string &status = outcome.status;
            // Skipped items are counted without a message. The progress line is taken off before a
            // message is printed, or the text would be appended to it.
            if (status != "ok" && status != "skipped") {
                progress.clear();
                const std::string prefix = status == "salvaged" ? "warning: " : "";
                report(prefix + items[index].input + ": " + status +
                       (outcome.result.message.empty() ? "" : ": " + outcome.result.message));
            }
            progress.draw(tally);
        },
        [&] { progress.draw(tally); }, interruption);
    progress.clear();
    std::vector<Thumbnail> thumbnails;
    // An interrupted batch gets neither pictures nor a contact sheet. An interruption while
    // drawing sets the same variable and so prevents the sheet too.
    if (options.thumbnails && interruption == 0)
        thumbnails = drawThumbnails(session, layout.destination, items, outcomes, ended, settings,
                                    interruption);
    // Taken after the drawing, so the time in the sheet, the report and the summary includes the
    // thumbnails.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    bool reportLost = false;
    if (options.thumbnails && interruption == 0) {
        const std::string sheet =
            (std::filesystem::path(layout.destination) / "index.html").string();
        const std::string html =
            contactSheet(layout.destination, items, outcomes, ended, thumbnails,
                         summaryText(tally, items.size(), seconds, 0));
        // A sheet or report that cannot be written is noted and not thrown at once, so that the
        // summary still appears; the exit status then tells of it.
        if (std::string problem = writeFileSafely(sheet, html); !problem.empty()) {
            report("cannot write " + sheet + ": " + problem);
            reportLost = true;
        }
    }

    if (!options.report.empty()) {
        std::string text;
        // Written after an interruption as well, with the items that ended and "interrupted" set
        // to true, so its lines may be fewer than "inputs" says.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (ended[i]) text += jsonLine(recordOf(items[i], outcomes[i]));
        nlohmann::ordered_json summary = {{"summary", true}, {"inputs", items.size()}};
        for (int i = 0; i < 6; ++i) summary[kStatuses[i]] = tally.counts[i];
        summary["seconds"] = std::round(seconds * 1000) / 1000;
        summary["shard"] = std::to_string(shard->index) + "/" + std::to_string(shard->count);
        summary["interrupted"] = interruption != 0;
        text += jsonLine(summary);
        if (std::string problem = writeFileSafely(options.report, text); !problem.empty()) {
            report("cannot write " + options.report + ": " + problem);
            reportLost = true;
        }
    }
    report(summaryText(tally, items.size(), seconds, interruption));
    // Follows the shell's habit for signals: signal 2 gives exit status 130. It is thrown only
    // after the report and the summary are out, and it goes before the failure status below.
    if (interruption != 0) throw CommandFailure{128 + interruption, ""};
    if (reportLost || tally.failures() > 0 || (!options.salvage && tally["salvaged"] > 0))
        throw CommandFailure{kExitFailed, ""};
}

}  // namespace

Command addBatchCommand(CLI::App &app, Session &session) {
    // CLI11 keeps references to these fields beyond this function. The callback returned below
    // holds a share of the ownership, so the fields live as long as it does.
    auto options = std::make_shared<BatchOptions>();
    CLI::App *command = app.add_subcommand(
        "batch",
        "Convert every readable file under the sources into DEST (--to EXT), one process a file");
    command->add_option("paths", options->paths, "SRC... DEST")->required();
    command->add_flag("--flat", options->flat,
                      "Put every output in DEST itself (clashing names made unique)");
    command->add_flag("--force", options->force, "Convert also inputs whose output is newer");
    command->add_flag("--dry-run", options->dryRun, "List what would be done, and do nothing");
    command->add_flag("--salvage", options->salvage,
                      "Write what damaged inputs kept (salvaged, not failed)");
    options->shapesOption = command->add_option("--shapes", options->shapes,
                                                "Write only these top-level shapes of each input");
    options->bakeSizeOption = addBakeSizeOption(*command, session);
    // The range check refuses 0, which leaves 0 free to mean that the option was not given.
    command->add_option("--jobs", options->jobs, "Conversions at a time (default: the processors)")
        ->check(CLI::Range(1u, 4096u));
    command->add_option("--timeout", options->timeout,
                        "Seconds a file may take before it is stopped (default 120)");
    command->add_option("--memory", options->memory,
                        "Address space a conversion may use (512M, 2G; 0: no limit; default: the "
                        "machine's memory shared among the jobs)");
    command->add_option("--report", options->report,
                        "Write one JSON object a line per input, then a summary line");
    command->add_flag("--thumbnails", options->thumbnails,
                      "Draw a picture beside each output (OUTPUT.png) and a contact sheet "
                      "DEST/index.html");
    command->add_option("--shard", options->shard,
                        "Convert only the K-th of every N inputs in sorted order (K/N)");
    // `session` is captured by reference and has to outlive the returned command; `options` is
    // copied as a shared pointer and read only when the command runs, after parsing.
    return {command, [&session, options] { batch(session, *options); }};
}

}  // namespace filterhost
