// batch_run.cpp -- the children of a batch and what their endings mean.
#include "batch_run.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "file_output.h"
#include "platform.h"
#include "platform_process.h"

namespace filterhost {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

// A child asked to end is given this long before it is ended at once.
constexpr auto kGrace = std::chrono::seconds(2);

// startJob hands these two names to the child and moveOutputs passes over them, so another file of
// the child's own reporting would have to be passed over there as well, or it would land beside
// the outputs.
constexpr const char *kResultName = ".result";
constexpr const char *kErrorName = ".stderr";

// One running child. startJob fills it in and runBatch keeps it in `running` until the child's
// ending is dealt with. Its working folder lasts just as long, so code that drops a Job from the
// list has to remove the folder first.
struct Job {
    std::size_t index = 0;
    long id = -1;
    std::string work;    // the working folder
    std::string staged;  // the output inside it
    Clock::time_point started;
    // At first the time limit; after that the moment of the next, harder stop, since runBatch
    // moves it on by kGrace each time it stops the child.
    Clock::time_point deadline;
    bool stopping = false;  // asked to end (time limit or interruption)
    // Remembered here because the ending alone does not tell: a child asked to stop may still exit
    // with status 0 and a record, and outcomeOf reports "timeout" even then.
    bool timedOut = false;
};

void removeFolder(const std::string &folder) {
    // The error code overload does not throw filesystem_error, so a folder that cannot be removed
    // leaves the item's outcome as it is.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// Every line of what the child wrote to standard error, "filterhost: "
// taken off, with the working folder's output named as the real one.
std::vector<std::string> errorLines(const Job &job, const std::string &output) {
    std::string text;
    // The read's problem text is not looked at. An empty `text` gives no lines, and outcomeOf then
    // words the message itself.
    readWholeFile((fs::path(job.work) / kErrorName).string(), text);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // For a last line without a newline `end` is text.size(), so `start` goes one past the
        // size and the loop stops.
        start = end + 1;
        if (line.rfind("filterhost: ", 0) == 0) line.erase(0, 12);
        // Each search starts again at the front of the line. That ends only because the output's
        // path never contains the staged one: "out/a.glb" takes the place of "out/WORK/a.glb".
        for (std::size_t at; (at = line.find(job.staged)) != std::string::npos;)
            line.replace(at, job.staged.size(), output);
        // Blank lines are dropped, so outcomeOf can take lines.back() as real text whenever the
        // list is not empty.
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    // The lines "a" and "b" give "a; b". An empty list gives "", which outcomeOf treats as having
    // no message yet.
    for (const std::string &line : lines) text += (text.empty() ? "" : "; ") + line;
    return text;
}

// The message without the input's name before it.
std::string withoutInput(std::string message, const std::string &input) {
    // Only a name at the very front is cut: for the input "in/a.obj", "in/a.obj: bad header"
    // becomes "bad header", while the same name further on stays.
    const std::string head = input + ": ";
    if (message.rfind(head, 0) == 0) message.erase(0, head.size());
    return message;
}

// Moves what the child made into the output's folder.  "" or the problem.
std::string moveOutputs(const Job &job, const std::string &output) {
    const fs::path folder = fs::path(output).parent_path();
    std::error_code error;
    // A folder that cannot be opened gives an end iterator, so the body is skipped and the check
    // after the loop reports the error.
    for (const fs::directory_entry &entry : fs::directory_iterator(job.work, error)) {
        const std::string name = entry.path().filename().string();
        // Whatever else lies in the folder is moved, so files the conversion wrote next to its
        // main output arrive too, under the names it gave them.
        if (name == kResultName || name == kErrorName) continue;
        const std::string target = (folder / name).string();
        // This comes before replaceFile, while a file that is about to be replaced still stands at
        // the target path.
        platform::takePermissions(entry.path().string(), target);
        if (std::string problem = platform::replaceFile(entry.path().string(), target);
            !problem.empty())
            return "cannot write " + target + ": " + problem;
    }
    if (error) return "cannot read " + job.work + ": " + error.message();
    return {};
}

FileOutcome outcomeOf(const Job &job, const BatchItem &item, const platform::ChildEnding &ending,
                      const BatchSettings &settings) {
    FileOutcome outcome;
    outcome.seconds = std::chrono::duration<double>(Clock::now() - job.started).count();
    // This and the read of the record take files from the working folder, so outcomeOf has to run
    // before removeFolder.
    std::vector<std::string> lines = errorLines(job, item.output);
    std::string record;
    std::optional<ConvertResult> result;
    // A record that cannot be read or parsed leaves `result` empty, which the tests below keep
    // apart from a record that reports a failure.
    if (readWholeFile((fs::path(job.work) / kResultName).string(), record).empty())
        result = parseConvertResult(record);
    if (result) outcome.result = *result;
    ConvertResult &r = outcome.result;
    // Tested before the crash check, because a child stopped for its time limit may well have
    // ended by a signal.
    if (job.timedOut) {
        outcome.status = "timeout";
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", settings.timeoutSeconds);
        // Drops whatever the record held, so no counts are shown for a conversion that was
        // stopped.
        r = ConvertResult{};
        r.message = std::string("no result after ") + seconds + " s (stopped)";
        return outcome;
    }
    // A conversion that ends records its result, also when it fails (exit
    // status 1, or 2 for its usage errors); one that ended otherwise
    // crashed: a signal, a status of 128 + a signal's number from the
    // program's own handler, or abort()'s status on Windows.
    if (ending.signalled || (!result && ending.code != 0 && ending.code != 1 && ending.code != 2)) {
        outcome.status = "crashed";
        // Status 139 gives "by signal 11" (139 - 128); status 3 lies outside 129 to 159 and gives
        // "with exit status 3".
        const std::string how = ending.signalled ? "by " + ending.signalName
                                : ending.code > 128 && ending.code < 160
                                    ? "by signal " + std::to_string(ending.code - 128)
                                    : "with exit status " + std::to_string(ending.code);
        r = ConvertResult{};
        r.message = "the conversion ended " + how;
        if (!lines.empty()) r.message += " (" + withoutInput(lines.back(), item.input) + ")";
        return outcome;
    }
    // Success takes an exit status of 0, a parsed record and a status of ok or salvaged together.
    // Status 0 without a record is a failure.
    if (ending.code == 0 && result && (r.status == "ok" || r.status == "salvaged")) {
        outcome.status = r.status;
        // As "failed" the item is not passed to moveOutputs, so the salvaged file disappears with
        // the working folder.
        if (outcome.status == "salvaged" && !settings.salvage) outcome.status = "failed";
        if (r.message.empty()) r.message = joined(lines);
    } else {
        outcome.status = "failed";
        if (r.message.empty()) {
            std::vector<std::string> faults;
            // Warnings are left out when the child also wrote something else; if it wrote nothing
            // but warnings, they are used after all.
            for (const std::string &line : lines)
                if (line.rfind("warning: ", 0) != 0) faults.push_back(line);
            r.message = joined(faults.empty() ? lines : faults);
        }
        if (r.message.empty())
            r.message = "the conversion failed (exit status " + std::to_string(ending.code) + ")";
        if (settings.memoryBytes > 0 && r.message.find("out of memory") != std::string::npos)
            r.message += " (at most " + formatSize(settings.memoryBytes) +
                         " of address space a file: see --memory)";
    }
    r.message = withoutInput(r.message, item.input);
    // An offset from the record wins; the message is searched only when the record had none.
    if (!r.offset) r.offset = byteOffsetIn(r.message);
    return outcome;
}

// Starts the conversion of one item; false with `problem` set.
bool startJob(platform::ChildWatch &watch, const BatchItem &item, const BatchSettings &settings,
              Job &job, std::string &problem) {
    const fs::path output = item.output;
    std::error_code error;
    // A bare name such as "a.glb" has an empty parent path, which cannot be created, so the
    // current folder stands in for it.
    fs::create_directories(output.parent_path().empty() ? fs::path(".") : output.parent_path(),
                           error);
    if (error) {
        problem = "cannot make " + output.parent_path().string() + ": " + error.message();
        return false;
    }
    const fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
    // Made inside the output's own folder, so that moving the results out later does not cross
    // file systems.
    job.work =
        platform::makeUniqueFolder((folder / (std::string(kWorkFolderPrefix) + "XXXXXX")).string());
    if (job.work.empty()) {
        problem = "cannot make a working folder in " + folder.string() + ": " +
                  std::error_code(errno, std::generic_category()).message();
        return false;
    }
    // The staged file keeps the output's name, so the child sees the real extension and
    // moveOutputs can reuse the name unchanged.
    job.staged = (fs::path(job.work) / output.filename()).string();
    platform::ChildRequest request;
    request.arguments.push_back(settings.program);
    request.arguments.insert(request.arguments.end(), settings.common.begin(),
                             settings.common.end());
    request.arguments.push_back("convert");
    // A path that starts with "-" would be taken for an option.
    request.arguments.push_back(item.input.rfind('-', 0) == 0 ? "./" + item.input : item.input);
    request.arguments.push_back(job.staged);
    request.arguments.insert(request.arguments.end(), settings.convert.begin(),
                             settings.convert.end());
    request.arguments.push_back("--result-file");
    request.arguments.push_back((fs::path(job.work) / kResultName).string());
    request.errorPath = (fs::path(job.work) / kErrorName).string();
    request.addressSpace = settings.memoryBytes;
    job.started = Clock::now();
    job.deadline = job.started + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(settings.timeoutSeconds));
    job.id = watch.start(request, problem);
    // The caller does not put a job that failed to start into its list, so nothing later would
    // remove this folder.
    if (job.id < 0) {
        removeFolder(job.work);
        return false;
    }
    return true;
}

// Stops every running child, waits for them and removes their folders.
void stopAll(platform::ChildWatch &watch, std::vector<Job> &running) {
    // All children are asked first and then share one grace period, so stopping many takes about
    // as long as stopping one.
    for (Job &job : running) watch.stop(job.id, false);
    const Clock::time_point forceAt = Clock::now() + kGrace;
    bool forced = false;
    while (!running.empty()) {
        std::vector<long> ids;
        for (const Job &job : running) ids.push_back(job.id);
        if (!forced && Clock::now() >= forceAt) {
            for (const Job &job : running) watch.stop(job.id, true);
            forced = true;
        }
        platform::ChildEnding ending;
        // The short wait lets the loop notice `forceAt` within about 50 ms. The endings are not
        // turned into outcomes and `finished` is not called for them.
        const long ended = watch.wait(ids, 50, ending);
        for (std::size_t i = 0; i < running.size(); ++i)
            if (running[i].id == ended) {
                removeFolder(running[i].work);
                running.erase(running.begin() + long(i));
                break;
            }
    }
}

}  // namespace

std::vector<FileOutcome> runBatch(
    const std::vector<BatchItem> &items, const BatchSettings &settings,
    const std::function<void(std::size_t, const FileOutcome &)> &finished,
    const std::function<void()> &idle, int &interruption) {
    // Items that never end keep the default outcome, whose status is "failed". Only a call of
    // `finished` tells a real failure from an item an interruption left undone.
    std::vector<FileOutcome> outcomes(items.size());
    platform::ChildWatch watch;
    std::vector<Job> running;
    std::size_t next = 0;
    interruption = 0;
    auto finish = [&](std::size_t index, FileOutcome outcome) {
        outcomes[index] = std::move(outcome);
        finished(index, outcomes[index]);
    };
    for (;;) {
        if ((interruption = watch.interruption()) != 0) {
            stopAll(watch, running);
            return outcomes;
        }
        while (running.size() < settings.jobs && next < items.size()) {
            const std::size_t index = next++;
            // Skipped items and failed starts are finished on the spot and take up no slot, so the
            // loop goes on until the slots are full or the items run out.
            if (items[index].skip) {
                FileOutcome skipped;
                skipped.status = "skipped";
                finish(index, skipped);
                continue;
            }
            Job job;
            job.index = index;
            std::string problem;
            if (!startJob(watch, items[index], settings, job, problem)) {
                FileOutcome failed;
                failed.result.message = problem;
                finish(index, failed);
                continue;
            }
            running.push_back(std::move(job));
        }
        // With at least one job allowed, an empty list here means that no items are left.
        // settings.jobs must not be 0, or nothing would be started at all.
        if (running.empty()) return outcomes;
        // Wait for a child to end, at most until the nearest time limit
        // and a tenth of a second (the progress line's redraw).
        Clock::time_point until = Clock::now() + std::chrono::milliseconds(100);
        std::vector<long> ids;
        for (const Job &job : running) {
            ids.push_back(job.id);
            until = std::min(until, job.deadline);
        }
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        platform::ChildEnding ending;
        // The cast cuts off fractions of a millisecond, so 0.4 ms left would become 0; the added 1
        // keeps the loop from spinning until the limit. A limit already past counts as 0.
        const long ended = watch.wait(ids, int(std::max<long long>(wait.count(), 0)) + 1, ending);
        idle();
        for (std::size_t i = 0; i < running.size(); ++i) {
            Job &job = running[i];
            if (job.id == ended) {
                const BatchItem &item = items[job.index];
                FileOutcome outcome = outcomeOf(job, item, ending, settings);
                if (outcome.status == "ok" || outcome.status == "salvaged") {
                    if (std::string problem = moveOutputs(job, item.output); !problem.empty()) {
                        outcome.status = "failed";
                        outcome.result.message = problem;
                    }
                }
                // Comes after outcomeOf and moveOutputs, which both still need the folder's files.
                removeFolder(job.work);
                // Copied because `job` refers into `running` and is no longer valid after the
                // erase.
                const std::size_t index = job.index;
                running.erase(running.begin() + long(i));
                finish(index, std::move(outcome));
                break;
            }
        }
        // Time limits: asked to end first, ended at once after the grace.
        const Clock::time_point now = Clock::now();
        for (Job &job : running) {
            if (now < job.deadline) continue;
            // `stopping` is still false at the first limit and true at later ones. With a limit of
            // 120 s the child is asked to end at about 120 s and forced at about 122 s.
            watch.stop(job.id, job.stopping);
            job.timedOut = true;
            job.stopping = true;
            job.deadline = now + kGrace;
        }
    }
}

}  // namespace filterhost
