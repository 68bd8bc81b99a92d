// scene_files.cpp -- inputs into the host scene, the scene into an output.
#include "scene_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document_reader.h"
#include "document_writer.h"
#include "file_output.h"
#include "host/standin.h"
#include "interchange.h"
#include "scene_host.h"

namespace filterhost {
namespace {

// What reads or writes a file.  Scene documents by ".json"; then the
// extension a filter registers; then the formats read and written through
// Assimp.  `--from` / `--to` give the extension in place of the path's.
struct FileFormat {
    // Document is the default, so a plain FileFormat{} stands for a scene document.
    enum Kind { Document, Filter, Interchange } kind = Document;
    // Set only when kind is Filter and null for the other two, so kind has to be tested before
    // this is used.
    standin::Filter *filter = nullptr;
    std::string extension; // Interchange: ".obj"
};

// Turns a forced extension into a made-up file name, so that formatOf can put it through the same
// tests as a real path: "obj" and ".obj" both give "file.obj".
std::string forcedName(const std::string &forced)
{
    std::string extension = forced;
    if (extension.empty() || extension.front() != '.')
        extension.insert(extension.begin(), '.');
    return "file" + extension;
}

// Only the last suffix counts, and its letter case does not: "a/Part.OBJ" gives ".obj", "a.obj.gz"
// gives ".gz", and a name without a dot gives "".
std::string lastExtension(const std::string &path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    // std::tolower is undefined for negative values other than EOF, which a plain char can hold
    // for non-ASCII bytes; hence the unsigned char parameter.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

// The order of the tests decides who gets a file: a registered filter goes before Assimp, which is
// asked only about extensions no filter claimed. A nullopt leaves the error message to the caller.
std::optional<FileFormat> formatOf(Session &session, const std::string &path, bool reading)
{
    const std::string &forced = reading ? session.fromFormat : session.toFormat;
    // A forced format replaces the whole name in the tests, so the path's own extension no longer
    // counts; the callers still open the real path.
    const std::string name = forced.empty() ? path : forcedName(forced);
    if (isDocumentPath(name))
        return FileFormat{};
    if (standin::Filter *filter = session.filterFor(name, reading))
        return FileFormat{FileFormat::Filter, filter, ""};
    const std::string extension = lastExtension(name);
    if (reading ? interchangeReads(extension) : interchangeWrites(extension))
        return FileFormat{FileFormat::Interchange, nullptr, extension};
    return std::nullopt;
}

// The unknown-kind message, with why the Assimp formats are missing when
// this build has none.
std::string unknownKind(const std::string &path, const char *what)
{
    std::string message = path + ": unknown file type (no filter " + what + " this extension)";
    if (std::string missing = interchangeUnavailable(); !missing.empty())
        message += "; " + missing;
    return message;
}

// The text is parsed into a local SceneData first, and buildHostScene runs only when that
// succeeded, so a faulty document adds nothing to the host scene.
void readDocumentInput(const std::string &path)
{
    std::string text;
    if (std::string problem = readWholeFile(path, text); !problem.empty())
        fail("cannot read " + path + ": " + problem);
    SceneData scene;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (std::string problem = readSceneDocumentText(text, folder, scene); !problem.empty())
        fail(path + ": " + problem);
    buildHostScene(scene);
}

// The filter reads the file itself (gzip included); it stays silent when it
// cannot, so check first that the file can be opened at all.
void readFilterInput(Session &session, standin::Filter *filter, const std::string &path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot read " + path + ": " + std::strerror(errno));
    // open() with O_RDONLY succeeds on a directory, so that case needs its own test. The
    // descriptor is closed before either outcome is acted on.
    struct stat info {};
    bool isDirectory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    if (isDirectory)
        fail("cannot read " + path + ": " + std::strerror(EISDIR));
    // Earlier inputs may already have put shapes into the scene, so only a growing count shows
    // that this file gave some.
    size_t before = standin::topLevel().size();
    session.runFilter(*filter, {{"open", HOST_ARG_TEXT, path, {}}}, path);
    if (standin::topLevel().size() == before)
        report("no shapes were read from " + path);
}

void writeDocumentOutput(const std::string &output,
                         const std::optional<std::vector<HostShape *>> &shapes)
{
    SceneData scene = captureHostScene();
    // An empty list is not the same as no list: it writes a document without shapes, while nullopt
    // writes them all. Only the shape list is replaced; the rest of the captured scene stays.
    if (shapes) {
        scene.shapes.clear();
        for (HostShape *shape : *shapes)
            scene.shapes.push_back(captureShape(*shape));
    }
    std::string text = formatDocument(writeSceneDocument(scene));
    if (std::string problem = writeFileSafely(output, text); !problem.empty())
        fail("cannot write " + output + ": " + problem);
}

// A temporary file beside the output, or the output itself when it names a
// device or pipe (which cannot be renamed over).
std::string exportTarget(const std::string &output)
{
    struct stat info {};
    // When stat fails, as it does for an output that does not exist yet, the temporary file is
    // used as well.
    if (::stat(output.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return output;
    // The temporary file sits in the output's own folder because rename() cannot cross file
    // systems. mkstemp creates it at once, so the caller has to rename or unlink it.
    std::string temporary = output + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        fail("cannot write " + output + ": " + std::strerror(errno));
    ::close(fd);
    return temporary;
}

// The filter writes into a temporary file that replaces the output only
// when the export succeeded, so a failed export leaves no half-written file.
void writeFilterOutput(Session &session, standin::Filter *filter, const std::string &output,
                       const std::optional<std::vector<HostShape *>> &shapes)
{
    std::string target = exportTarget(output);
    std::vector<standin::Argument> arguments{{"save", HOST_ARG_TEXT, target, {}}};
    // A filter that gets no "shapes" argument exports the whole scene, so the argument is left out
    // rather than sent empty.
    if (shapes)
        arguments.push_back({"shapes", HOST_ARG_ARRAY, "", *shapes});
    try {
        session.runFilter(*filter, arguments, output);
    } catch (const CommandFailure &) {
        // For a device or pipe the target is the output itself, which must not be unlinked.
        if (target != output)
            ::unlink(target.c_str());
        throw;
    }
    if (target == output)
        return;
    // mkstemp makes the file private to its owner, and rename would carry that mode over to the
    // output. The umask can only be read by setting it, so it is set to 0 and put straight back; a
    // mask of 022 gives mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(target.c_str(), 0666 & ~mask);
    if (::rename(target.c_str(), output.c_str()) != 0) {
        // unlink may overwrite errno, so the rename's error is saved first.
        int error = errno;
        ::unlink(target.c_str());
        fail("cannot write " + output + ": " + std::strerror(error));
    }
}

} // namespace

void checkFileKinds(Session &session, const std::vector<std::string> &inputs,
                    const std::string *output)
{
    for (const std::string &input : inputs)
        if (!formatOf(session, input, true))
            usageError(unknownKind(input, "reads"));
    if (!output)
        return;
    std::optional<FileFormat> format = formatOf(session, *output, false);
    if (!format)
        usageError(unknownKind(*output, "writes"));
    // formatOf can return a filter that only imports, so finding one is not enough for an output.
    if (format->kind == FileFormat::Filter && !format->filter->registration.canExport)
        usageError(*output + ": the " + format->filter->registration.realName +
                   " filter cannot export");
}

void readInputs(Session &session, const std::vector<std::string> &inputs)
{
    for (const std::string &input : inputs) {
        std::optional<FileFormat> format = formatOf(session, input, true);
        if (!format)
            usageError(unknownKind(input, "reads"));
        switch (format->kind) {
        case FileFormat::Document:
            readDocumentInput(input);
            break;
        case FileFormat::Filter:
            readFilterInput(session, format->filter, input);
            break;
        case FileFormat::Interchange: {
            // The same growth test as in readFilterInput, since all inputs share one scene.
            size_t before = standin::topLevel().size();
            readInterchangeFile(input, format->extension, session.quiet);
            if (standin::topLevel().size() == before)
                report("no shapes were read from " + input);
            break;
        }
        }
    }
}

// Empty names between commas are kept: "a,,b" gives "a", "" and "b", and "a," gives "a" and "".
std::vector<std::string> splitNames(const std::string &list)
{
    std::vector<std::string> names;
    if (list.empty())
        return names;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        // For the last name comma is npos, and substr cuts the huge count down to what is left: in
        // "a,b" the second round starts at 2 and takes "b".
        names.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos)
            return names;
        start = comma + 1;
    }
}

// The result follows the order of the names first and scene order within one name: names b,a over
// a scene a,b,a give b and then both a shapes.
std::vector<HostShape *> selectShapes(const std::vector<std::string> &names)
{
    std::vector<HostShape *> scene = standin::topLevel();
    std::vector<HostShape *> chosen;
    for (const std::string &name : names) {
        bool found = false;
        for (HostShape *shape : scene) {
            // A shape with a null name is matched by the empty name.
            if (name != (shape->shapeName ? shape->shapeName : ""))
                continue;
            // Set before the duplicate test, so a name listed twice is not reported as missing.
            found = true;
            if (std::find(chosen.begin(), chosen.end(), shape) == chosen.end())
                chosen.push_back(shape);
        }
        if (!found)
            fail("--shapes: no top-level shape is named \"" + name + "\"");
    }
    return chosen;
}

void writeOutput(Session &session, const std::string &output,
                 const std::optional<std::vector<HostShape *>> &shapes)
{
    std::optional<FileFormat> format = formatOf(session, output, false);
    if (!format)
        usageError(unknownKind(output, "writes"));
    switch (format->kind) {
    case FileFormat::Document:
        writeDocumentOutput(output, shapes);
        break;
    case FileFormat::Filter:
        writeFilterOutput(session, format->filter, output, shapes);
        break;
    case FileFormat::Interchange:
        writeInterchangeFile(output, format->extension, shapes, session.quiet);
        break;
    }
}

} // namespace filterhost
