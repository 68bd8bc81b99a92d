// scene_files.cpp -- inputs into the host scene, the scene into an output.
#include "scene_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "document_reader.h"
#include "document_writer.h"
#include "file_output.h"
#include "platform.h"
#include "host/standin.h"
#include "scene_host.h"

namespace filterhost {
namespace {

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
void readFilterInput(Session &session, const std::string &path)
{
    standin::Filter *filter = session.filterFor(path, true);
    int fd = platform::openForReading(path);
    if (fd < 0)
        fail("cannot read " + path + ": " + std::strerror(errno));
    struct stat info {};
    bool isDirectory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    if (isDirectory)
        fail("cannot read " + path + ": " + std::strerror(EISDIR));
    size_t before = standin::topLevel().size();
    session.runFilter(*filter, {{"open", HOST_ARG_TEXT, path, {}}}, path);
    if (standin::topLevel().size() == before)
        report("no shapes were read from " + path);
}

void writeDocumentOutput(const std::string &output,
                         const std::optional<std::vector<HostShape *>> &shapes)
{
    SceneData scene = captureHostScene();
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
    if (::stat(output.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return output;
    std::string temporary = output + ".XXXXXX";
    int fd = platform::createUniqueFile(temporary);
    if (fd < 0)
        fail("cannot write " + output + ": " + std::strerror(errno));
    ::close(fd);
    return temporary;
}

// The filter writes into a temporary file that replaces the output only
// when the export succeeded, so a failed export leaves no half-written file.
void writeFilterOutput(Session &session, const std::string &output,
                       const std::optional<std::vector<HostShape *>> &shapes)
{
    standin::Filter *filter = session.filterFor(output, false);
    std::string target = exportTarget(output);
    std::vector<standin::Argument> arguments{{"save", HOST_ARG_TEXT, target, {}}};
    if (shapes)
        arguments.push_back({"shapes", HOST_ARG_ARRAY, "", *shapes});
    try {
        session.runFilter(*filter, arguments, output);
    } catch (const CommandFailure &) {
        if (target != output)
            ::unlink(target.c_str());
        throw;
    }
    if (target == output)
        return;
    platform::giveUsualPermissions(target);
    if (std::string problem = platform::replaceFile(target, output); !problem.empty()) {
        ::unlink(target.c_str());
        fail("cannot write " + output + ": " + problem);
    }
}

} // namespace

void checkFileKinds(Session &session, const std::vector<std::string> &inputs,
                    const std::string *output)
{
    for (const std::string &input : inputs) {
        if (isDocumentPath(input))
            continue;
        standin::Filter *filter = session.filterFor(input, true);
        if (!filter)
            usageError(input + ": unknown file type (no filter reads this extension)");
    }
    if (!output || isDocumentPath(*output))
        return;
    standin::Filter *filter = session.filterFor(*output, false);
    if (!filter)
        usageError(*output + ": unknown file type (no filter writes this extension)");
    if (!filter->registration.canExport)
        usageError(*output + ": the " + filter->registration.realName + " filter cannot export");
}

void readInputs(Session &session, const std::vector<std::string> &inputs)
{
    for (const std::string &input : inputs) {
        if (isDocumentPath(input))
            readDocumentInput(input);
        else
            readFilterInput(session, input);
    }
}

std::vector<std::string> splitNames(const std::string &list)
{
    std::vector<std::string> names;
    if (list.empty())
        return names;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        names.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos)
            return names;
        start = comma + 1;
    }
}

std::vector<HostShape *> selectShapes(const std::vector<std::string> &names)
{
    std::vector<HostShape *> scene = standin::topLevel();
    std::vector<HostShape *> chosen;
    for (const std::string &name : names) {
        bool found = false;
        for (HostShape *shape : scene) {
            if (name != (shape->shapeName ? shape->shapeName : ""))
                continue;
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
    if (isDocumentPath(output))
        writeDocumentOutput(output, shapes);
    else
        writeFilterOutput(session, output, shapes);
}

} // namespace filterhost
