// command_info.cpp -- `filterhost info IN... [--json] [--summary]`: reads the
// inputs as convert does and prints the scene, or each input's totals.
#include <cstdio>
#include <memory>
#include <string_view>

#include "commands.h"
#include "document_writer.h"
#include "host/standin.h"
#include "scene_files.h"
#include "scene_host.h"
#include "scene_summary.h"
#include "scene_totals.h"

namespace filterhost {
namespace {

struct InfoOptions {
    std::vector<std::string> inputs;
    bool json = false;
    bool summary = false;
};

void writeOut(const std::string &text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        fail("cannot write to standard output");
}

// --summary: each input read on its own into an empty scene, and its totals
// printed; an input that cannot be read, or only in part, is reported and
// the next one read.
void summarise(Session &session, const InfoOptions &options) {
    bool failed = false;
    for (const std::string &input : options.inputs) {
        standin::reset();
        std::string message;
        try {
            std::vector<std::string> problems = readInputs(session, {input}, PartialInput::Collect);
            if (!problems.empty()) message = problems.front();
        } catch (const CommandFailure &failure) {
            if (failure.status != kExitFailed) throw;
            message = failure.message.empty() ? input + ": cannot be read" : failure.message;
        }
        const SceneTotals totals = totalHostScene();
        writeOut(options.json ? totalsLine(input, totals, message)
                              : input + ": " + describeTotals(totals) + "\n");
        if (!message.empty()) {
            report(message);
            failed = true;
        }
    }
    if (failed) throw CommandFailure{kExitFailed, ""};
}

void info(Session &session, const InfoOptions &options) {
    checkFileKinds(session, options.inputs, nullptr);
    if (options.summary) return summarise(session, options);
    // What damaged inputs kept is printed, then why they are damaged.
    std::vector<std::string> problems = readInputs(session, options.inputs, PartialInput::Collect);
    // One top-level shape at a time, so that the description of a scene of
    // many shapes is never whole in memory.
    const std::vector<HostShape *> top = standin::topLevel();
    // The description needs a mesh's counts only, not a copy of its arrays.
    const CaptureArrays arrays = options.json ? CaptureArrays::Whole : CaptureArrays::CountsOnly;
    auto shapeAt = [&](std::size_t i) {
        ShapeData shape = captureShape(*top[i], 1, arrays);
        shape.keptInPart = keptInPart(top[i]);
        return shape;
    };
    bool written = true;
    auto write = [&](std::string_view piece) {
        written = written && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
        return written;
    };
    if (options.json)
        streamDocument(
            documentWithoutShapes(), top.size(),
            [&](std::size_t i) { return writeShape(shapeAt(i)); }, write);
    else
        streamSceneSummary(captureHostView(), top.size(), shapeAt, write);
    if (!written || std::fflush(stdout) != 0) fail("cannot write to standard output");
    if (problems.empty()) return;
    for (const std::string &problem : problems) report(problem);
    throw CommandFailure{kExitFailed, ""};
}

}  // namespace

Command addInfoCommand(CLI::App &app, Session &session) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App *command =
        app.add_subcommand("info", "Read the inputs into one scene and describe it");
    command->add_option("inputs", options->inputs, "IN...")->required();
    command->add_flag("--json", options->json,
                      "Print the scene as a scene document (with --summary: a JSON line an input)");
    command->add_flag(
        "--summary", options->summary,
        "Print only totals, a line an input (shapes, groups, vertices, faces, patches, "
        "materials, images, bounding box)");
    return {command, [&session, options] { info(session, *options); }};
}

}  // namespace filterhost
