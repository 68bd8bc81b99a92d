// batch_thumbnails.cpp -- `batch --thumbnails`: the pictures beside the
// outputs and the contact sheet DEST/index.html.
#include "batch_thumbnails.h"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "file_output.h"
#include "platform_process.h"
#include "render_gl.h"
#include "scene_files.h"

namespace filterhost {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// contactSheet counts by position in this array, so its counters and its loops up to 6 have to
// change along with it.
const char *const kStatuses[] = {"ok", "salvaged", "failed", "crashed", "timeout", "skipped"};

// Address space the renderer reserves beyond what the file needs: Mesa's
// driver maps large ranges it does not use, and crashes (SIGSEGV) when a
// limit refuses them (it needs more than 1.5 GiB to draw a cube).
constexpr unsigned long long kRendererAddressSpace = 4ull << 30;

// One running `render` child. `index` is the item's place in the batch, not in the shorter list of
// wanted pictures, and `deadline` is moved on once the child has been asked to stop.
struct Job {
    std::size_t index = 0;
    long id = -1;
    Clock::time_point deadline;
    bool stopping = false;
    std::string errorPath;
};

// False when either file is missing or its time cannot be read, and also when both times are
// equal, so in doubt the picture is drawn again.
bool newer(const fs::path &a, const fs::path &b) {
    std::error_code e1, e2;
    const auto ta = fs::last_write_time(a, e1), tb = fs::last_write_time(b, e2);
    return !e1 && !e2 && ta > tb;
}

// The file a thumbnail is drawn from; "" when none.
std::string sourceOf(Session &session, const BatchItem &item, const FileOutcome &outcome) {
    // A skipped item was not converted in this run but has an output from before, so it gets a
    // picture as well.
    if (outcome.status == "ok" || outcome.status == "skipped") return item.input;
    if (outcome.status != "salvaged") return "";
    // A damaged input is not drawn; what was salvaged of it is, when the
    // program reads its format.
    try {
        // Called for its exception alone: a CommandFailure means the output's format cannot be
        // read back, and the item then goes without a picture.
        checkFileKinds(session, {item.output}, nullptr);
        return item.output;
    } catch (const CommandFailure &) {
        return "";
    }
}

// The first line of the child's message without the program's prefix.
std::string firstLine(const std::string &path) {
    std::string text;
    if (!readWholeFile(path, text).empty()) return "";
    // Without a newline find gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find('\n'));
    const std::string prefix = "filterhost: ";
    if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    return text;
}

// Works one character at a time, so the "&" of an entity just written is not escaped again. Both
// kinds of quote are covered because the result also goes into attribute values.
std::string escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// A relative path as a URL: every byte but the unreserved ones and "/"
// percent-encoded.
std::string urlOf(const std::string &path) {
    static const char *const hex = "0123456789ABCDEF";
    std::string out;
    // The bytes have to be unsigned: isalnum is undefined for negative values, and c >> 4 must lie
    // within 0 to 15. A space (0x20) becomes "%20", and the two UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/')
            out += char(c);
        else
            out.append({'%', hex[c >> 4], hex[c & 15]});
    }
    return out;
}

std::string relativeTo(const std::string &destination, const std::string &path) {
    // lexically_relative compares the paths as text, without looking at the disk. It gives an
    // empty path when there is no way from one to the other, such as between an absolute and a
    // relative path; the bare file name is used then.
    fs::path relative = fs::path(path).lexically_relative(destination);
    if (relative.empty()) relative = fs::path(path).filename();
    return relative.generic_string();
}

std::string shapeCount(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " shape" : " shapes");
}

// The last rule hides all cards once a status is the page's target; contactSheet adds the rules
// that bring the chosen ones back.
const char *const kStyle = R"(
body { font: 14px sans-serif; margin: 16px; background: #f4f4f4; color: #222; }
h1 { font-size: 20px; margin: 0 0 4px; }
nav { margin: 12px 0; }
nav a { margin-right: 10px; padding: 3px 8px; border-radius: 4px; background: #ddd; color: #222;
        text-decoration: none; }
.sheet { display: flex; flex-wrap: wrap; gap: 12px; }
.card { width: 256px; margin: 0; background: #fff; border: 3px solid #bbb; border-radius: 6px;
        overflow: hidden; }
.card img, .card .none { display: block; width: 256px; height: 256px; }
.card .none { display: flex; align-items: center; justify-content: center; background: #eee;
              color: #777; }
figcaption { padding: 6px 8px; }
.name { display: block; font-weight: bold; overflow-wrap: anywhere; }
.status { display: inline-block; margin: 4px 0; padding: 1px 6px; border-radius: 3px;
          background: #2e8b57; color: #fff; }
.counts, .message { display: block; color: #555; overflow-wrap: anywhere; }
.status-salvaged { border-color: #e0a800; } .status-salvaged .status { background: #e0a800; }
.status-skipped .status { background: #888; }
.status-failed, .status-crashed, .status-timeout { border-color: #c0392b; }
.status-failed .status, .status-crashed .status, .status-timeout .status { background: #c0392b; }
.filter:target ~ .sheet .card { display: none; }
)";

}  // namespace

// Appended to the whole name, so "a.glb" gives "a.glb.png" and outputs that differ only in
// extension get separate pictures.
std::string thumbnailPath(const BatchItem &item) { return item.output + ".png"; }

std::vector<Thumbnail> drawThumbnails(Session &session, const std::string &destination,
                                      const std::vector<BatchItem> &items,
                                      const std::vector<FileOutcome> &outcomes,
                                      const std::vector<bool> &ended, const BatchSettings &settings,
                                      int &interruption) {
    // Has the same indexes as `items`. An entry that is never touched keeps made == false and an
    // empty problem, which the contact sheet shows as plain "no picture".
    std::vector<Thumbnail> thumbnails(items.size());
    std::vector<std::pair<std::size_t, std::string>> wanted;  // item, source
    for (std::size_t i = 0; i < items.size(); ++i) {
        // An item that did not end has only a default outcome, which must not be taken for a
        // result.
        if (!ended[i]) continue;
        const std::string source = sourceOf(session, items[i], outcomes[i]);
        if (source.empty()) continue;
        if (newer(thumbnailPath(items[i]), source)) {
            thumbnails[i].made = true;
            continue;
        }
        wanted.emplace_back(i, source);
    }
    // Set before the early returns, so the caller reads a defined value on every way out.
    interruption = 0;
    if (wanted.empty()) return thumbnails;
    // Asked only when something has to be drawn, so a run whose pictures are all current does not
    // need a renderer.
    if (std::string why = rendererUnavailable(); !why.empty()) {
        for (auto &[index, source] : wanted) thumbnails[index].problem = why;
        return thumbnails;
    }
    std::error_code made;
    fs::create_directories(destination, made);
    // Holds only the children's error files; the pictures themselves are written straight to their
    // final paths.
    const std::string work = platform::makeUniqueFolder(
        (fs::path(destination) / (std::string(kWorkFolderPrefix) + "XXXXXX")).string());
    if (work.empty()) {
        for (auto &[index, source] : wanted)
            thumbnails[index].problem = "cannot make a working folder for the thumbnails";
        return thumbnails;
    }

    platform::ChildWatch watch;
    std::vector<Job> running;
    std::size_t next = 0;
    // Reads the error file, so it has to run before the working folder is removed. Both fields are
    // set through job.index, the item's own place.
    auto end = [&](Job &job, bool made) {
        thumbnails[job.index].made = made;
        if (!made) {
            thumbnails[job.index].problem = firstLine(job.errorPath);
            std::error_code error;
            fs::remove(thumbnailPath(items[job.index]), error);  // an older one is stale
        }
    };
    for (;;) {
        if ((interruption = watch.interruption()) != 0) {
            // Forced at once, without a grace period, unlike the children of runBatch.
            for (Job &job : running) watch.stop(job.id, true);
            for (Job &job : running) {
                platform::ChildEnding ending;
                // Waits again until this very child has ended, so that none is still writing when
                // the working folder is removed below.
                while (watch.wait({job.id}, 100, ending) != job.id) {
                }
            }
            break;
        }
        while (running.size() < settings.jobs && next < wanted.size()) {
            Job job;
            job.index = wanted[next].first;
            const std::string &source = wanted[next].second;
            // Named by the position in `wanted`, which is different for each child, so no two
            // share an error file.
            job.errorPath = (fs::path(work) / (std::to_string(next) + ".err")).string();
            ++next;
            platform::ChildRequest request;
            request.arguments.push_back(settings.program);
            request.arguments.insert(request.arguments.end(), settings.common.begin(),
                                     settings.common.end());
            request.arguments.push_back("render");
            // A path that starts with "-" would be read as an option: "-a.obj" is passed as
            // "./-a.obj".
            request.arguments.push_back(source.rfind('-', 0) == 0 ? "./" + source : source);
            const std::string out = thumbnailPath(items[job.index]);
            request.arguments.push_back(out.rfind('-', 0) == 0 ? "./" + out : out);
            request.arguments.push_back("--size");
            request.arguments.push_back(std::to_string(kThumbnailSide) + "x" +
                                        std::to_string(kThumbnailSide));
            request.errorPath = job.errorPath;
            // 0 means no limit and has to stay 0; adding the reserve to it would turn it into a
            // limit of 4 GiB. A setting of 2 GiB becomes 6 GiB.
            request.addressSpace =
                settings.memoryBytes == 0 ? 0 : settings.memoryBytes + kRendererAddressSpace;
            job.deadline =
                Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(settings.timeoutSeconds));
            std::string problem;
            job.id = watch.start(request, problem);
            // A child that did not start is not put into `running`; its slot stays free and the
            // loop goes on to the next picture.
            if (job.id < 0) {
                thumbnails[job.index].problem = problem;
                continue;
            }
            running.push_back(job);
        }
        if (running.empty()) break;
        std::vector<long> ids;
        Clock::time_point until = Clock::now() + std::chrono::milliseconds(100);
        for (const Job &job : running) {
            ids.push_back(job.id);
            until = std::min(until, job.deadline);
        }
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        platform::ChildEnding ending;
        // Rounded up by 1 ms, so that a remainder below a millisecond does not make the loop spin.
        const long done = watch.wait(ids, int(std::max<long long>(wait.count(), 0)) + 1, ending);
        for (std::size_t i = 0; i < running.size(); ++i)
            if (running[i].id == done) {
                // A child that was asked to stop does not count as done even if it exits with 0,
                // since its limit had passed.
                end(running[i], !ending.signalled && ending.code == 0 && !running[i].stopping);
                // `end` has already stored the child's first line. A timeout or a signal replaces
                // that text, while an exit status is named only when the child wrote nothing.
                std::string &problem = thumbnails[running[i].index].problem;
                if (running[i].stopping)
                    problem = "timed out";
                else if (ending.signalled)
                    problem = "the renderer ended by " + ending.signalName;
                else if (problem.empty() && ending.code != 0)
                    problem =
                        "the renderer failed (exit status " + std::to_string(ending.code) + ")";
                running.erase(running.begin() + long(i));
                break;
            }
        const Clock::time_point now = Clock::now();
        for (Job &job : running)
            if (now >= job.deadline) {
                // The first call asks the child to end; if it is still there 2 seconds later,
                // `stopping` is true and the next call forces it.
                watch.stop(job.id, job.stopping);
                job.stopping = true;
                job.deadline = now + std::chrono::seconds(2);
            }
    }
    std::error_code error;
    // Reached after a normal end and after an interruption alike, and only once no child is left
    // running.
    fs::remove_all(work, error);
    return thumbnails;
}

std::string contactSheet(const std::string &destination, const std::vector<BatchItem> &items,
                         const std::vector<FileOutcome> &outcomes, const std::vector<bool> &ended,
                         const std::vector<Thumbnail> &thumbnails, const std::string &summary) {
    // One counter for each entry of kStatuses, raised by the comparison's 0 or 1. Items that did
    // not end are left out, as they get no card either.
    uint64_t counts[6] = {};
    for (std::size_t i = 0; i < items.size(); ++i)
        if (ended[i])
            for (int s = 0; s < 6; ++s) counts[s] += outcomes[i].status == kStatuses[s];
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>filterhost batch: " +
        escaped(destination) + "</title>\n<style>" + kStyle;
    // The id in these selectors outranks the classes of the rule that hides the cards. With
    // #failed in the address all cards are hidden and those of class status-failed shown again.
    for (const char *status : kStatuses)
        html += std::string("#") + status + ":target ~ .sheet .status-" + status +
                " { display: block; }\n";
    // The link "#" targets none of the status spans, so no filter applies and all cards are shown.
    html += "</style>\n</head>\n<body>\n<h1>" + escaped(destination) +
            "</h1>\n<p class=\"summary\">" + escaped(summary) +
            "</p>\n<nav>Show: <a href=\"#\">all</a>";
    for (int s = 0; s < 6; ++s)
        if (counts[s] > 0)
            html += std::string(" <a href=\"#") + kStatuses[s] + "\">" + kStatuses[s] + " (" +
                    std::to_string(counts[s]) + ")</a>";
    html += "</nav>\n";
    // These empty spans are the link targets. They have to stand before the sheet under the same
    // parent, because "~" matches only siblings that come later.
    for (const char *status : kStatuses)
        html += std::string("<span class=\"filter\" id=\"") + status + "\"></span>\n";
    html += "<main class=\"sheet\">\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!ended[i]) continue;
        const FileOutcome &outcome = outcomes[i];
        const ConvertResult &r = outcome.result;
        html += "<figure class=\"card status-" + escaped(outcome.status) + "\">";
        // A picture kept from an earlier run counts as made too, so it is linked just like a new
        // one.
        if (thumbnails[i].made)
            html += "<img src=\"" + urlOf(relativeTo(destination, thumbnailPath(items[i]))) +
                    "\" alt=\"" + escaped(items[i].input) + "\" width=\"256\" height=\"256\">";
        else
            html +=
                "<div class=\"none\">" +
                escaped(thumbnails[i].problem.empty() ? "no picture"
                                                      : "no picture: " + thumbnails[i].problem) +
                "</div>";
        html += "<figcaption><span class=\"name\">" + escaped(items[i].input) +
                "</span><span class=\"status\">" + escaped(outcome.status) + "</span>";
        // That leaves ok and salvaged, the outcomes with counts from a conversion done in this
        // run; for the others the zeros would mislead.
        if (outcome.status != "failed" && outcome.status != "crashed" &&
            outcome.status != "timeout" && outcome.status != "skipped")
            html += "<span class=\"counts\">" + shapeCount(r.shapesWhole + r.shapesInPart) + " (" +
                    std::to_string(r.shapesInPart) + " in part), " + std::to_string(r.vertices) +
                    " vertices, " + std::to_string(r.faces) + " faces</span>";
        if (!r.message.empty()) html += "<span class=\"message\">" + escaped(r.message) + "</span>";
        html += "</figcaption></figure>\n";
    }
    html += "</main>\n</body>\n</html>\n";
    return html;
}

}  // namespace filterhost
