// command_render.cpp -- `filterhost render IN... OUT.png [--size WxH]
// [--view auto|file|EYE,TARGET,UP] [--background #RRGGBB]`: the scene drawn
// into a PNG image (render_scene.cpp).
#include <memory>

#include "commands.h"
#include "render_scene.h"

namespace filterhost {
namespace {

// The parser fills the strings, while the option pointers are kept so that, after parsing, their
// counts tell an option that was given from one that was not. The pointers belong to the CLI
// command.
struct RenderOptions {
    std::vector<std::string> files;
    std::string size, view, background;
    CLI::Option *sizeOption = nullptr, *viewOption = nullptr, *backgroundOption = nullptr;
};

// Goes by the option's count, not by the string being empty, so an option given with an empty
// value still reaches parseRenderArguments as a value and one left out arrives as nullopt.
std::optional<std::string> given(const CLI::Option *option, const std::string &value) {
    return option->count() > 0 ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

Command addRenderCommand(CLI::App &app, Session &session) {
    auto options = std::make_shared<RenderOptions>();
    CLI::App *command = app.add_subcommand(
        "render", "Draw the scene of the inputs into a PNG image (through OpenGL)");
    command->add_option("files", options->files, "The inputs, then the PNG file to write")
        ->required()
        ->type_name("IN... OUT.png");
    options->sizeOption =
        command->add_option("--size", options->size, "Image size, 2 to 4096 each (default 512x512)")
            ->type_name("WxH");
    options->viewOption =
        command
            ->add_option("--view", options->view,
                         "auto: the file's view, else one framing the scene (default); "
                         "file: the file's view; or eye, target and up as nine numbers")
            ->type_name("auto|file|EX,EY,EZ,TX,TY,TZ,UX,UY,UZ");
    options->backgroundOption =
        command
            ->add_option("--background", options->background, "Background colour (default #303030)")
            ->type_name("#RRGGBB");
    // The lambda's copy of the shared pointer keeps the options alive after this function returns;
    // the parser writes into those strings later. The session is held by reference and must
    // outlive the command. Inputs and output are passed on as one unsplit list.
    return {command, [&session, options] {
                runRender(session, parseRenderArguments(
                                       options->files, given(options->sizeOption, options->size),
                                       given(options->viewOption, options->view),
                                       given(options->backgroundOption, options->background)));
            }};
}

}  // namespace filterhost
