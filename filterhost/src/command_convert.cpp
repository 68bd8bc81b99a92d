// command_convert.cpp -- `filterhost convert IN... OUT [--shapes NAME,...]`:
// reads every input into one scene, then writes the output.
#include <memory>
#include <optional>

#include "commands.h"
#include "host/standin.h"
#include "scene_files.h"

namespace filterhost {
namespace {

struct ConvertOptions {
    std::vector<std::string> paths;   // the inputs, then the output
    std::string shapes;
    CLI::Option *shapesOption = nullptr;
    bool salvage = false;   // write what damaged inputs kept
};

void convert(Session &session, const ConvertOptions &options)
{
    if (options.paths.size() < 2)
        usageError("convert: give at least one input and the output");
    std::vector<std::string> inputs(options.paths.begin(), options.paths.end() - 1);
    const std::string &output = options.paths.back();
    checkFileKinds(session, inputs, &output);
    // A damaged input fails the conversion before anything is written,
    // unless what it kept is to be salvaged; the filters are then asked,
    // through the host's salvage request, to keep what they read before a
    // fault.
    standin::setSalvageRequested(options.salvage);
    if (options.salvage)
        readInputsToSalvage(session, inputs);
    else
        readInputs(session, inputs, PartialInput::Fail);
    std::optional<std::vector<HostShape *>> shapes;
    if (options.shapesOption->count() > 0)
        shapes = selectShapes(splitNames(options.shapes));
    writeOutput(session, output, shapes, options.salvage);
}

} // namespace

Command addConvertCommand(CLI::App &app, Session &session)
{
    auto options = std::make_shared<ConvertOptions>();
    CLI::App *command = app.add_subcommand("convert", "Read the inputs into one scene and write it");
    command->add_option("paths", options->paths, "IN... OUT")->required();
    options->shapesOption = command->add_option(
        "--shapes", options->shapes, "Write only these top-level shapes (comma-separated names)");
    command->add_flag("--salvage", options->salvage,
                      "Write what damaged inputs kept (a warning, not a failure)");
    return {command, [&session, options] { convert(session, *options); }};
}

} // namespace filterhost
