// scene_files.cpp -- inputs into the host scene, the scene into an output.
#include "scene_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "document_images.h"
#include "document_reader.h"
#include "document_writer.h"
#include "file_output.h"
#include "filtershell/material_library.h"
#include "platform.h"
#include "host/standin.h"
#include "interchange.h"
#include "output_guard.h"
#include "rtlib/rtlib.h"
#include "scene_host.h"
#include "shape_attributes.h"

namespace filterhost {
namespace {

// What reads or writes a file.  Scene documents by ".json"; then the
// extension a filter registers; then the formats read and written through
// Assimp.  `--from` / `--to` give the extension in place of the path's.
struct FileFormat {
    enum Kind { Document, Filter, Interchange } kind = Document;
    standin::Filter *filter = nullptr;
    std::string extension;  // Interchange: ".obj"
};

std::string forcedName(const std::string &forced) {
    std::string extension = forced;
    if (extension.empty() || extension.front() != '.') extension.insert(extension.begin(), '.');
    return "file" + extension;
}

std::string lastExtension(const std::string &path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

std::optional<FileFormat> formatOf(Session &session, const std::string &path, bool reading) {
    const std::string &forced = reading ? session.fromFormat : session.toFormat;
    const std::string name = forced.empty() ? path : forcedName(forced);
    if (isDocumentPath(name)) return FileFormat{};
    if (standin::Filter *filter = session.filterFor(name, reading))
        return FileFormat{FileFormat::Filter, filter, ""};
    const std::string extension = lastExtension(name);
    if (reading ? interchangeReads(extension) : interchangeWrites(extension))
        return FileFormat{FileFormat::Interchange, nullptr, extension};
    return std::nullopt;
}

// The unknown-kind message, with why the Assimp formats are missing when
// this build has none.
std::string unknownKind(const std::string &path, const char *what) {
    std::string message = path + ": unknown file type (no filter " + what + " this extension)";
    if (std::string missing = interchangeUnavailable(); !missing.empty()) message += "; " + missing;
    return message;
}

FileFormat formatOrFail(Session &session, const std::string &path, bool reading) {
    std::optional<FileFormat> format = formatOf(session, path, reading);
    if (!format) usageError(unknownKind(path, reading ? "reads" : "writes"));
    return *format;
}

// Shapes that damaged inputs handed to the scene in part.
std::vector<const HostShape *> gKeptInPart;

// Whether any shape (at any depth) holds vertices or a patch.
bool holdsGeometry(const HostShape *shape, int depth) {
    for (; shape; shape = shape->nextSibling) {
        if (shape->vertexCount > 0 || shape->patch) return true;
        if ((shape->status & HOST_STATUS_GROUP) && depth < kMaxGroupDepth &&
            holdsGeometry(shape->firstChild, depth + 1))
            return true;
    }
    return false;
}

// Reads one document into the scene.  Returns "" or, when memory ran short
// while it was built, what was kept.
std::string readDocumentInput(const std::string &path) {
    std::string text;
    if (std::string problem = readWholeFile(path, text); !problem.empty())
        fail("cannot read " + path + ": " + problem);
    SceneData scene;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (std::string problem = readSceneDocumentText(text, folder, scene); !problem.empty())
        fail(path + ": " + problem);
    const size_t before = standin::topLevel().size();
    const long failures = standin::allocationFailures();
    buildHostScene(scene);
    if (standin::allocationFailures() != failures)
        return path + ": out of memory (" + shapesKept(standin::topLevel().size() - before) + ")";
    return {};
}

// The filter reads the file itself (gzip included), so check first that the
// file can be opened at all.  Returns "" or, when the filter could read the
// file only in part (or not at all), why, with the shapes it kept.
std::string readFilterInput(Session &session, standin::Filter *filter, const std::string &path) {
    int fd = platform::openForReading(path);
    if (fd < 0) fail("cannot read " + path + ": " + std::strerror(errno));
    struct stat info {};
    bool isDirectory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    if (isDirectory) fail("cannot read " + path + ": " + std::strerror(EISDIR));
    size_t before = standin::topLevel().size();
    FilterOutcome outcome = session.runFilter(*filter, {{"open", HOST_ARG_TEXT, path, {}}}, path);
    size_t kept = standin::topLevel().size() - before;
    if (outcome.outOfMemory) return path + ": out of memory (" + shapesKept(kept) + ")";
    // Lines beginning "warning: " were said as warnings, with the file, as
    // the filter ran (Session::runFilter); the first other line says why the
    // file was read only in part.  "(2 shapes kept whole, 1 in part)": the
    // last shape read is the one in part.
    if (!outcome.diagnostics.empty()) {
        const std::string &problem = outcome.diagnostics.front();
        if (kept > 0 && problem.ends_with(" in part)"))
            gKeptInPart.push_back(standin::topLevel().back());
        return path + ": " + problem;
    }
    if (kept > 0) return {};
    if (!filter->registration.canImport)
        report(path + ": the " + filter->registration.realName + " filter reads no shapes from " +
               filter->registration.extension + " files");
    else
        report("no shapes were read from " + path);
    return {};
}

// Reads a file through Assimp.  Returns "" or, when memory ran short while
// the shapes were built, what was kept.
std::string readInterchangeInput(Session &session, const std::string &path,
                                 const std::string &extension) {
    const size_t before = standin::topLevel().size();
    const long failures = standin::allocationFailures();
    readInterchangeFile(path, extension, session.quiet);
    const size_t kept = standin::topLevel().size() - before;
    if (standin::allocationFailures() != failures)
        return path + ": out of memory (" + shapesKept(kept) + ")";
    if (kept == 0) report("no shapes were read from " + path);
    return {};
}

// Warns of every shape (at any depth) that names a material the scene's
// material library does not hold.
void warnOfUndefinedMaterials(const HostShape *shape, int depth) {
    for (; shape; shape = shape->nextSibling) {
        const std::string material = standin::materialStamp(shape);
        if (!material.empty() &&
            !rt_material_find(filtershell::currentMaterialLibrary(), material.c_str()))
            report("warning: shape \"" + std::string(shape->shapeName ? shape->shapeName : "") +
                   "\": material \"" + material + "\" is not defined by any document");
        if ((shape->status & HOST_STATUS_GROUP) && depth < kMaxGroupDepth)
            warnOfUndefinedMaterials(shape->firstChild, depth + 1);
    }
}

// The document is written one top-level shape at a time, so that a scene of
// many shapes is never whole in memory as text or as JSON.
void writeDocumentOutput(const std::string &output,
                         const std::optional<std::vector<HostShape *>> &shapes) {
    nlohmann::json document = documentWithoutShapes();
    placeDocumentImages(document, output);
    const std::vector<HostShape *> chosen = shapes ? *shapes : standin::topLevel();
    std::string problem = writeFileSafely(output, [&](const PieceWriter &write) {
        streamDocument(
            document, chosen.size(),
            [&](std::size_t i) { return writeShape(captureShape(*chosen[i])); }, write);
    });
    if (!problem.empty()) fail("cannot write " + output + ": " + problem);
}

// The filter writes into a temporary file beside the output (beside the
// file a link names) that replaces it only when the export succeeded, so a
// failed export leaves no half-written file.  A device or pipe is written in
// place.  Memory running short during the export fails it unless `salvage`.
void writeFilterOutput(Session &session, standin::Filter *filter, const std::string &output,
                       const std::optional<std::vector<HostShape *>> &shapes, bool salvage) {
    const std::string target = resolveOutputPath(output);
    std::optional<TemporaryFile> temporary;
    if (!isSpecialFile(target)) {
        temporary.emplace(target);
        if (!temporary->problem().empty())
            fail("cannot write " + output + ": " + temporary->problem());
        temporary->close();
    }
    std::vector<standin::Argument> arguments{
        {"save", HOST_ARG_TEXT, temporary ? temporary->path() : target, {}}};
    if (shapes) arguments.push_back({"shapes", HOST_ARG_ARRAY, "", *shapes});
    FilterOutcome outcome = session.runFilter(*filter, arguments, output);
    for (const standin::ImageProblem &image : outcome.images)
        report("warning: image \"" + image.image + "\": cannot read " + image.path +
               " (written without pixels)");
    if (outcome.outOfMemory) {
        if (!salvage) fail(output + ": out of memory");
        report("warning: " + output + ": out of memory (written as far as it went)");
    }
    if (!temporary) return;
    if (std::string problem = temporary->commitOver(target); !problem.empty())
        fail("cannot write " + output + ": " + problem);
}

// The material library's names held while one document or interchange
// file is read into it (each new material's name is then made unique
// without a walk of the registry), released before a filter runs.
struct HeldNames {
    rt_scene *const scene = filtershell::currentMaterialLibrary();
    HeldNames() { rt_scene_hold_names(scene); }
    ~HeldNames() { rt_scene_release_names(scene); }
    HeldNames(const HeldNames &) = delete;
    HeldNames &operator=(const HeldNames &) = delete;
};

}  // namespace

void checkFileKinds(Session &session, const std::vector<std::string> &inputs,
                    const std::string *output) {
    std::vector<std::string> paths = inputs;
    if (output) paths.push_back(*output);
    for (const std::string &path : paths)
        if (!platform::kBackslashSeparatesFolders && path.find('\\') != std::string::npos)
            usageError(path +
                       ": a backslash in a file name is not supported (the host takes it "
                       "for a folder separator)");
    rememberInputs(inputs);
    for (const std::string &input : inputs) {
        if (output && sameFile(input, *output)) usageError(*output + " is also an input");
        formatOrFail(session, input, true);
    }
    if (!output) return;
    if (std::string refusal = outputRefusal(*output); !refusal.empty()) usageError(refusal);
    if (std::string refusal = platform::writeRefusal(resolveOutputPath(*output)); !refusal.empty())
        fail("cannot write " + *output + ": " + refusal);
    const FileFormat format = formatOrFail(session, *output, false);
    if (format.kind == FileFormat::Filter && !format.filter->registration.canExport)
        usageError(*output + ": the " + format.filter->registration.realName +
                   " filter cannot export");
}

bool canReadFile(Session &session, const std::string &path) {
    return formatOf(session, path, true).has_value();
}

std::vector<std::string> readInputs(Session &session, const std::vector<std::string> &inputs,
                                    PartialInput partial) {
    std::vector<std::string> problems;
    for (const std::string &input : inputs) {
        const FileFormat format = formatOrFail(session, input, true);
        // A pipe would hold every reader up until something writes to it (or
        // for ever), and a device never ends: neither is read.
        if (platform::openKind(input) == platform::FileKind::Other)
            fail("cannot read " + input + ": not a regular file (a pipe or a device)");
        std::string problem;
        switch (format.kind) {
        case FileFormat::Document: {
            const HeldNames held;
            problem = readDocumentInput(input);
            break;
        }
        case FileFormat::Filter:
            // The filter holds the names for its command itself (its copy
            // of the library may not be this one).
            problem = readFilterInput(session, format.filter, input);
            break;
        case FileFormat::Interchange: {
            const HeldNames held;
            problem = readInterchangeInput(session, input, format.extension);
            break;
        }
        }
        if (problem.empty()) continue;
        switch (partial) {
        case PartialInput::Fail: fail(problem);
        case PartialInput::Warn:
            report("warning: " + problem);
            problems.push_back(problem);
            break;
        case PartialInput::Collect: problems.push_back(problem); break;
        }
    }
    std::vector<HostShape *> scene = standin::topLevel();
    for (HostShape *shape : scene) warnOfUndefinedMaterials(shape, 1);
    return problems;
}

bool keptInPart(const HostShape *shape) {
    return std::find(gKeptInPart.begin(), gKeptInPart.end(), shape) != gKeptInPart.end();
}

std::vector<std::string> readInputsToSalvage(Session &session,
                                             const std::vector<std::string> &inputs) {
    std::vector<std::string> problems = readInputs(session, inputs, PartialInput::Collect);
    bool anything = false;
    for (const HostShape *shape : standin::topLevel())
        anything = anything || holdsGeometry(shape, 1);
    if (!problems.empty() && !anything) {
        for (std::size_t i = 0; i + 1 < problems.size(); ++i) report(problems[i]);
        fail(problems.back() + "; nothing was kept to salvage, nothing written");
    }
    for (const std::string &problem : problems) report("warning: " + problem);
    return problems;
}

std::vector<std::string> splitNames(const std::string &list) {
    std::vector<std::string> names;
    if (list.empty()) return names;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        names.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos) return names;
        start = comma + 1;
    }
}

std::vector<HostShape *> selectShapes(const std::vector<std::string> &names) {
    std::vector<HostShape *> scene = standin::topLevel();
    std::vector<HostShape *> chosen;
    for (const std::string &name : names) {
        bool found = false;
        for (HostShape *shape : scene) {
            if (name != (shape->shapeName ? shape->shapeName : "")) continue;
            found = true;
            if (std::find(chosen.begin(), chosen.end(), shape) == chosen.end())
                chosen.push_back(shape);
        }
        if (!found) fail("--shapes: no top-level shape is named \"" + name + "\"");
    }
    return chosen;
}

void writeOutput(Session &session, const std::string &output,
                 const std::optional<std::vector<HostShape *>> &shapes, bool salvage) {
    const FileFormat format = formatOrFail(session, output, false);
    switch (format.kind) {
    case FileFormat::Document: writeDocumentOutput(output, shapes); break;
    case FileFormat::Filter:
        warnAttributesNotKept(format.filter->registration.extension, shapes);
        writeFilterOutput(session, format.filter, output, shapes, salvage);
        break;
    case FileFormat::Interchange:
        writeInterchangeFile(output, format.extension, shapes, session.quiet, session.bakeSize);
        break;
    }
}

}  // namespace filterhost
