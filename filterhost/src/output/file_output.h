// file_output.h -- whole-file reads and writes for scene documents.
#ifndef FILTERHOST_FILE_OUTPUT_H
#define FILTERHOST_FILE_OUTPUT_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace filterhost {

// Largest document that is read.
inline constexpr uint64_t kMaxDocumentBytes = uint64_t{1} << 30;

// Reads a whole file into `text`.  Returns "" or the problem ("No such
// file or directory", "larger than ... bytes").
std::string readWholeFile(const std::string &path, std::string &text);

// Writes `bytes` to `path` through a temporary file beside it that is
// renamed over `path` once complete, so a failed write leaves nothing
// half-written; a replaced file keeps its permission bits, and a symbolic
// link is followed so that the file it names is replaced and the link stays.
// A path that names a device or pipe is written directly.
// Returns "" or the problem.
std::string writeFileSafely(const std::string &path, const std::string &bytes);

// The same with the bytes made in pieces: `produce` hands each piece to the
// writer it is given, which returns false once a write has failed (the
// producer then stops).  Nothing but the piece at hand is held.
using PieceWriter = std::function<bool(std::string_view)>;
std::string writeFileSafely(const std::string &path,
                            const std::function<void(const PieceWriter &)> &produce);
// Writes several files as one: each through a temporary file beside it
// (as writeFileSafely), and the temporary files renamed into place only
// once every one was written whole, the last named last; on a failure none
// of them replaces anything.  Each path passes the output's checks (not an
// input, no backslash, also where a link leads).  Returns "" or the message
// ("cannot write PATH: PROBLEM", "PATH is also an input").
std::string writeFilesTogether(const std::vector<std::pair<std::string, std::string>> &files);

}  // namespace filterhost

#endif  // FILTERHOST_FILE_OUTPUT_H
