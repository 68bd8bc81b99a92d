// scene_files.h -- reading input files into the host scene and writing the
// scene (or some of its shapes) to an output file, by extension.
#ifndef FILTERHOST_SCENE_FILES_H
#define FILTERHOST_SCENE_FILES_H

#include <optional>
#include <string>
#include <vector>

#include "host/types.h"
#include "session.h"

namespace filterhost {

// Checks before any work that every input can be read by its extension
// (".json", or a filter's extension, also with ".gz") and, when `output` is
// given, that it can be written (".json" or a filter's extension that
// exports) and is none of the inputs (same file, also through links).  A
// path holding a backslash is refused.  Usage error otherwise.
void checkFileKinds(Session &session, const std::vector<std::string> &inputs,
                    const std::string *output);

// True when an input of this name can be read (by its extension, or as
// the --from format).
bool canReadFile(Session &session, const std::string &path);

// What becomes of an input that was read only in part: a file a filter
// found damaged or not of its kind, or memory that ran short.
enum class PartialInput {
    Fail,     // the command fails with the message
    Warn,     // the message is a warning; the shapes kept stay
    Collect,  // the message is returned; the shapes kept stay
};

// Reads each input in order into the host scene; fails on the first input
// that cannot be read at all, a pipe or a device among them (refused at
// once, on an open that cannot block).  Messages of inputs read only in part
// ("FILE: damaged at byte N: REASON (K shapes kept)") are handled as
// `partial` says; returns them (Warn and Collect).  Then warns of shapes whose
// material no document defines.
std::vector<std::string> readInputs(Session &session, const std::vector<std::string> &inputs,
                                    PartialInput partial = PartialInput::Fail);

// Reads the inputs as readInputs does for `convert --salvage`: the
// messages of damaged inputs become warnings, unless nothing at all was
// kept (no shape, or only shapes without geometry), which fails the
// command with the last of them.  Returns the messages.
std::vector<std::string> readInputsToSalvage(Session &session,
                                             const std::vector<std::string> &inputs);

// Whether a damaged input handed the shape to the scene in part (the record
// at fault, with what its earlier chunks gave it).
bool keptInPart(const HostShape *shape);

// The top-level shapes named (every top-level shape of each name, in scene
// order, each once); fails on a name that no top-level shape has.
std::vector<HostShape *> selectShapes(const std::vector<std::string> &names);

// Splits the --shapes list at commas ("" is the empty list).
std::vector<std::string> splitNames(const std::string &list);

// Writes the scene to `output`: all of it, or only `shapes` when given.
// Memory running short during a filter's export fails it (nothing
// written) unless `salvage`, which writes what came out with a warning.
// Images that could not be read for the export are warnings.
void writeOutput(Session &session, const std::string &output,
                 const std::optional<std::vector<HostShape *>> &shapes, bool salvage = false);

}  // namespace filterhost

#endif  // FILTERHOST_SCENE_FILES_H
