// session.cpp -- plug-in loading, filter lookup and the running of one
// filter command.
#include "session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform.h"

namespace filterhost {
namespace {

// The lambda takes an unsigned char because tolower is undefined for negative values, which bytes
// above 127 have where char is signed.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The length test comes first, so that the subtraction cannot wrap when the tail is longer than
// the text.
bool endsWith(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string executableDirectory() {
    std::filesystem::path exe = platform::programPath();
    // With ".", pluginDirectory() falls back to a path relative to the working directory,
    // "../lib/filterhost/plugins".
    if (exe.empty()) return ".";
    return exe.parent_path().string();
}

void reportHostMessages(const std::vector<int32_t> &numbers, size_t from, const char *what,
                        const std::string &file) {
    // `from` is the length of the list before the command ran, so only what this command added is
    // printed.
    for (size_t i = from; i < numbers.size(); ++i)
        report(file + ": " + what + " " + std::to_string(numbers[i]) + ": " +
               standin::messageText(numbers[i]));
}

}  // namespace

void fail(const std::string &message) { throw CommandFailure{kExitFailed, message}; }

void usageError(const std::string &message) { throw CommandFailure{kExitUsage, message}; }

namespace {
ReportSink gReportSink = nullptr;
}  // namespace

void setReportSink(ReportSink sink) { gReportSink = sink; }

void report(const std::string &message) {
    std::size_t start = 0;
    // The test stands at the end so that an empty message still gives one line. A closing newline
    // adds none: "a\n" is one line, "a\nb" two.
    do {
        std::size_t end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        if (gReportSink)
            gReportSink(message.substr(start, end - start));
        else
            std::fprintf(stderr, "filterhost: %.*s\n", int(end - start), message.c_str() + start);
        start = end + 1;
    } while (start < message.size());
}

std::string shapesKept(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " shape kept" : " shapes kept");
}

bool isDocumentPath(const std::string &path) { return endsWith(lowerCase(path), ".json"); }

std::string Session::pluginDirectory() const {
    if (!pluginOption.empty()) return pluginOption;
    // A variable that is set but empty counts as not given.
    if (const char *variable = std::getenv("FILTERHOST_PLUGINS"); variable && *variable)
        return variable;
    return (std::filesystem::path(executableDirectory()) / "../lib/filterhost/plugins")
        .lexically_normal()
        .string();
}

const std::vector<std::unique_ptr<standin::Filter>> &Session::filters() {
    if (loaded_) return filters_;
    // Set before loading, so the directory is tried once only. When loading fails, this call
    // throws, and a later call returns the empty list without throwing again.
    loaded_ = true;
    std::string error;
    filters_ = standin::loadFilters(pluginDirectory(), error);
    // Without any filter the loader's text ends the command; with at least one it is only a
    // warning, and the filters that did load are used.
    if (filters_.empty()) fail(error.empty() ? pluginDirectory() + ": no plug-ins found" : error);
    if (!error.empty()) report("warning: " + error);
    return filters_;
}

// `allowGzip` also marks the path as an input: it admits the ".gz" ending and turns on the
// preference for filters that import. Without it the first filter whose extension matches is
// taken.
standin::Filter *Session::filterFor(const std::string &path, bool allowGzip) {
    // Reading prefers a filter that registers import; a filter that only
    // exports still has its "open" run for its own files.
    std::string name = lowerCase(path);
    standin::Filter *found = nullptr;
    for (const auto &filter : filters()) {
        std::string extension = lowerCase(filter->registration.extension);
        // Every path ends with an empty extension, so such a filter would match any file.
        if (extension.empty()) continue;
        if (!endsWith(name, extension) && !(allowGzip && endsWith(name, extension + ".gz")))
            continue;
        if (!allowGzip || filter->registration.canImport) return filter.get();
        // Remembers the first match that cannot import, returned only when no later match can.
        if (!found) found = filter.get();
    }
    return found;
}

FilterOutcome Session::runFilter(standin::Filter &filter,
                                 const std::vector<standin::Argument> &arguments,
                                 const std::string &file) {
    // The host's lists run on from one command to the next, so their lengths are noted before the
    // run and only what lies beyond them is put down to this command and `file`.
    size_t alertsBefore = standin::alerts().size();
    size_t errorsBefore = standin::errors().size();
    size_t diagnosticsBefore = standin::diagnostics().size();
    size_t imagesBefore = standin::imageProblems().size();
    long failuresBefore = standin::allocationFailures();
    standin::setQuiet(quiet);
    int32_t result = standin::runCommand(filter, arguments);
    FilterOutcome outcome;
    // Any failed request during the run sets this, even when the command then completes.
    outcome.outOfMemory = standin::allocationFailures() != failuresBefore;
    // A text beginning "warning: " is a warning, said here with the file it
    // came from; the others say why the command did not complete.
    std::vector<std::string> diagnostics = standin::diagnostics();
    // The start is held to the list's present length, so that a list which became shorter during
    // the run gives an empty range and not an iterator past its end.
    for (auto it = diagnostics.begin() + long(std::min(diagnosticsBefore, diagnostics.size()));
         it != diagnostics.end(); ++it) {
        static constexpr std::string_view kWarning = "warning: ";
        // "warning: no normals" from a.obj is printed as "warning: a.obj: no normals"; any other
        // text goes to the caller in the outcome.
        if (it->compare(0, kWarning.size(), kWarning) == 0)
            report("warning: " + file + ": " + it->substr(kWarning.size()));
        else
            outcome.diagnostics.push_back(*it);
    }
    std::vector<standin::ImageProblem> images = standin::imageProblems();
    outcome.images.assign(images.begin() + long(std::min(imagesBefore, images.size())),
                          images.end());
    std::vector<int32_t> alerts = standin::alerts();
    std::vector<int32_t> errors = standin::errors();
    reportHostMessages(alerts, alertsBefore, "alert", file);
    reportHostMessages(errors, errorsBefore, "error", file);
    // The texts were printed just above, so the failure carries an empty message unless memory ran
    // short. This comes before the test of `result`, so a command that raised an alert and also
    // returned nonzero is not reported a second time.
    if (alerts.size() > alertsBefore || errors.size() > errorsBefore)
        throw CommandFailure{kExitFailed, outcome.outOfMemory ? file + ": out of memory" : ""};
    if (result != 0)
        fail(file + ": the " + filter.registration.realName + " filter did not take the command (" +
             std::to_string(result) + ")");
    return outcome;
}

Session::~Session() {
    // Shapes built by a plug-in go before the plug-in's code does.
    standin::reset();
    // Members are destroyed only after this body, so the filters still exist while their code is
    // unloaded.
    for (auto &filter : filters_) standin::unloadFilter(*filter);
}

}  // namespace filterhost
