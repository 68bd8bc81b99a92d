// command_info.cpp -- `filterhost info IN... [--json]`: reads the inputs as
// convert does and prints the scene.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "document_writer.h"
#include "scene_files.h"
#include "scene_host.h"
#include "scene_summary.h"

namespace filterhost {
namespace {

struct InfoOptions {
    std::vector<std::string> inputs;
    bool json = false;
};

void info(Session &session, const InfoOptions &options)
{
    // The null stands for the output path, as info writes no file.
    checkFileKinds(session, options.inputs, nullptr);
    // What damaged inputs kept is printed, then why they are damaged.
    std::vector<std::string> problems = readInputs(session, options.inputs, PartialInput::Collect);
    SceneData scene = captureHostScene();
    const std::vector<HostShape *> top = standin::topLevel();
    // Shapes are matched by position, so the captured scene must list them in the order of
    // topLevel(). Testing both sizes keeps the index inside the shorter list.
    for (std::size_t i = 0; i < top.size() && i < scene.shapes.size(); ++i)
        scene.shapes[i].keptInPart = keptInPart(top[i]);
    std::string text = options.json ? formatDocument(writeSceneDocument(scene))
                                    : summariseScene(scene);
    // fwrite may only fill the buffer, so a full disk or closed pipe can first show up in fflush.
    // Both are tested before success is returned.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0)
        fail("cannot write to standard output");
    if (problems.empty())
        return;
    for (const std::string &problem : problems)
        report(problem);
    // The problems are already reported, so the message stays empty and runFilterhost only passes
    // on the status. The command thus fails although the scene was printed.
    throw CommandFailure{kExitFailed, ""};
}

} // namespace

Command addInfoCommand(CLI::App &app, Session &session)
{
    auto options = std::make_shared<InfoOptions>();
    CLI::App *command = app.add_subcommand("info", "Read the inputs into one scene and describe it");
    command->add_option("inputs", options->inputs, "IN...")->required();
    command->add_flag("--json", options->json, "Print the scene as a scene document");
    // Capturing the shared pointer by value keeps the options alive after this function returns,
    // since CLI11 fills them during the later parse. The session is held by reference and must
    // outlive the command.
    return {command, [&session, options] { info(session, *options); }};
}

} // namespace filterhost
