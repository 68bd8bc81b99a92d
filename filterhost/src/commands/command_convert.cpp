// command_convert.cpp -- `filterhost convert IN... OUT [--shapes NAME,...]`:
// reads every input into one scene, then writes the output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "commands.h"
#include "host/standin.h"
#include "convert_result.h"
#include "scene_files.h"
#include "test_hooks.h"

namespace filterhost {
namespace {

struct ConvertOptions {
    std::vector<std::string> paths;  // the inputs, then the output
    std::string shapes;
    CLI::Option *shapesOption = nullptr;
    bool salvage = false;    // write what damaged inputs kept
    std::string resultFile;  // hidden: where batch wants the record of the conversion
};

// Reads and writes; returns the messages of inputs read only in part (a
// damaged input salvaged) and fills the counts of `result`.
std::vector<std::string> convertFiles(Session &session, const ConvertOptions &options,
                                      ConvertResult &result) {
    if (options.paths.size() < 2) usageError("convert: give at least one input and the output");
    std::vector<std::string> inputs(options.paths.begin(), options.paths.end() - 1);
    const std::string &output = options.paths.back();
    checkFileKinds(session, inputs, &output);
    // A damaged input fails the conversion before anything is written,
    // unless what it kept is to be salvaged; the filters are then asked,
    // through the host's salvage request, to keep what they read before a
    // fault.
    standin::setSalvageRequested(options.salvage);
    std::vector<std::string> problems = options.salvage
                                            ? readInputsToSalvage(session, inputs)
                                            : readInputs(session, inputs, PartialInput::Fail);
    testFault(TestFaultPoint::InputsRead, inputs);
    result.shapesWhole = standin::topLevel().size();
    std::optional<std::vector<HostShape *>> shapes;
    if (options.shapesOption->count() > 0) shapes = selectShapes(splitNames(options.shapes));
    writeOutput(session, output, shapes, options.salvage);
    countMeshes(shapes ? *shapes : standin::topLevel(), result.vertices, result.faces);
    testFault(TestFaultPoint::OutputWritten, inputs);
    return problems;
}

// The record of a conversion that ended with `message` (kept shapes and
// offset read from it).
void takeMessage(ConvertResult &result, const std::string &message) {
    result.message = message;
    result.offset = byteOffsetIn(message);
    uint64_t whole = 0, inPart = 0;
    if (keptShapesIn(message, whole, inPart)) {
        result.shapesWhole = whole;
        result.shapesInPart = inPart;
    }
}

// The record is read only once this process has ended, so it is written
// plainly (not synced to the disk: batch gives it a working folder).
void writeResult(const std::string &path, const ConvertResult &result) {
    const std::string text = formatConvertResult(result);
    std::FILE *file = std::fopen(path.c_str(), "wb");
    const bool written =
        file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file == nullptr || std::fclose(file) != 0 || !written)
        report("cannot write " + path + ": " + std::strerror(errno));
}

void convert(Session &session, const ConvertOptions &options) {
    ConvertResult result;
    std::vector<std::string> problems;
    try {
        problems = convertFiles(session, options, result);
    } catch (const CommandFailure &failure) {
        if (!options.resultFile.empty()) {
            result = ConvertResult{};
            takeMessage(result, failure.message);
            writeResult(options.resultFile, result);
        }
        throw;
    }
    if (options.resultFile.empty()) return;
    result.status = problems.empty() ? "ok" : "salvaged";
    if (!problems.empty()) {
        const uint64_t read = result.shapesWhole;
        takeMessage(result, problems.front());
        if (result.shapesWhole + result.shapesInPart > read) result.shapesWhole = read;
    }
    writeResult(options.resultFile, result);
}

}  // namespace

CLI::Option *addBakeSizeOption(CLI::App &command, Session &session) {
    return command
        .add_option("--bake-size", session.bakeSize,
                    "Sides of the images procedural textures are baked into, in pixels, for the "
                    "formats written through Assimp (2 to 8192, default 512)")
        ->type_name("N")
        ->check(CLI::Range(2, 8192));
}

Command addConvertCommand(CLI::App &app, Session &session) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App *command =
        app.add_subcommand("convert", "Read the inputs into one scene and write it");
    command->add_option("paths", options->paths, "IN... OUT")->required();
    options->shapesOption = command->add_option(
        "--shapes", options->shapes, "Write only these top-level shapes (comma-separated names)");
    command->add_flag("--salvage", options->salvage,
                      "Write what damaged inputs kept (a warning, not a failure)");
    addBakeSizeOption(*command, session);
    // Given by batch to each of its children; not for people.
    command->add_option("--result-file", options->resultFile, "")->group("");
    return {command, [&session, options] { convert(session, *options); }, true};
}

}  // namespace filterhost
