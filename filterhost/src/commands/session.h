// session.h -- what one run of filterhost shares between its steps: the
// options common to every command, the loaded filters, and the way a
// command fails.
#ifndef FILTERHOST_SESSION_H
#define FILTERHOST_SESSION_H

#include <memory>
#include <string>
#include <vector>

#include "host/standin.h"
#include "interchange.h"

namespace filterhost {

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Thrown by a command step to end the command; the message names the file
// and the problem and is printed after "filterhost: ".
struct CommandFailure {
    int status;
    std::string message;
};

[[noreturn]] void fail(const std::string &message);        // exit status 1
[[noreturn]] void usageError(const std::string &message);  // exit status 2

// Prints "filterhost: <message>" on standard error, the prefix before every
// line of a message of several lines.
void report(const std::string &message);

// Where report() sends each line instead of standard error, while set
// (libfilterhost collects them for its caller); null for standard error.
using ReportSink = void (*)(const std::string &line);
void setReportSink(ReportSink sink);

// "1 shape kept", "2 shapes kept".
std::string shapesKept(std::size_t count);

// What a filter command left to say besides its alerts and errors.
struct FilterOutcome {
    std::vector<std::string> diagnostics;       // the texts the filter handed the host
    bool outOfMemory = false;                   // a memory request could not be satisfied
    std::vector<standin::ImageProblem> images;  // image files that could not be read
};

struct Session {
    std::string pluginOption;  // --plugins, "" when not given
    bool quiet = false;        // --quiet
    std::string fromFormat;    // --from EXT: the format of every input, "" when not given
    std::string toFormat;      // --to EXT: the format of the output, "" when not given
    int32_t bakeSize = kDefaultBakeSize;  // convert --bake-size N

    // The plug-in directory: --plugins, else $FILTERHOST_PLUGINS, else
    // <exe dir>/../lib/filterhost/plugins.
    std::string pluginDirectory() const;

    // Loads the filters once; fails when none can be loaded.  A plug-in
    // that does not load is reported and passed over.
    const std::vector<std::unique_ptr<standin::Filter>> &filters();

    // The filter whose extension ends `path` (case-insensitive), also
    // followed by ".gz" when `allowGzip`; null when none.
    standin::Filter *filterFor(const std::string &path, bool allowGzip);

    // Runs one command of a filter and fails, after printing the host's
    // texts, when the filter raised an alert or an error, or did not take
    // the command ("FILE: out of memory" when memory ran short meanwhile).
    // `file` names the file in the messages.
    FilterOutcome runFilter(standin::Filter &filter,
                            const std::vector<standin::Argument> &arguments,
                            const std::string &file);

    ~Session();

   private:
    bool loaded_ = false;
    std::vector<std::unique_ptr<standin::Filter>> filters_;
};

// True when `path` names a scene document (ends in ".json", any case).
bool isDocumentPath(const std::string &path);

}  // namespace filterhost

#endif  // FILTERHOST_SESSION_H
