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
// (".json", or a filter's extension that imports, also with ".gz") and, when
// `output` is given, that it can be written (".json" or a filter's extension
// that exports).  Usage error otherwise.
void checkFileKinds(Session &session, const std::vector<std::string> &inputs,
                    const std::string *output);

// Reads each input in order into the host scene; fails on the first input
// that cannot be read.
void readInputs(Session &session, const std::vector<std::string> &inputs);

// The top-level shapes named (every top-level shape of each name, in scene
// order, each once); fails on a name that no top-level shape has.
std::vector<HostShape *> selectShapes(const std::vector<std::string> &names);

// Splits the --shapes list at commas ("" is the empty list).
std::vector<std::string> splitNames(const std::string &list);

// Writes the scene to `output`: all of it, or only `shapes` when given.
void writeOutput(Session &session, const std::string &output,
                 const std::optional<std::vector<HostShape *>> &shapes);

} // namespace filterhost

#endif // FILTERHOST_SCENE_FILES_H
