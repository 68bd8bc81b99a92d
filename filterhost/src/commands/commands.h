// commands.h -- the subcommands of filterhost.  Each adds itself to the
// command line and returns what runs it once the line is parsed.
#ifndef FILTERHOST_COMMANDS_H
#define FILTERHOST_COMMANDS_H

#include <functional>

#include <CLI/CLI.hpp>

#include "session.h"

namespace filterhost {

struct Command {
    CLI::App *app;              // the subcommand
    std::function<void()> run;  // throws CommandFailure when it fails
    // Whether it runs a filter's export, whose temporary files go into a
    // private folder of the run (made only for such a command).
    bool filtersWrite = false;
};

Command addFiltersCommand(CLI::App &app, Session &session);
Command addConvertCommand(CLI::App &app, Session &session);
Command addBatchCommand(CLI::App &app, Session &session);
Command addInfoCommand(CLI::App &app, Session &session);
Command addTextureCommand(CLI::App &app, Session &session);
Command addRenderCommand(CLI::App &app, Session &session);
Command addVersionCommand(CLI::App &app, Session &session);

// Adds `--bake-size N` (session.bakeSize) to a command that writes other
// formats (convert, and batch for each conversion).
CLI::Option *addBakeSizeOption(CLI::App &command, Session &session);

// Prints the program's version, the zlib and libjpeg versions and the
// plug-ins that load (`version`, `--version`).
void printVersion(Session &session);

// Runs filterhost with a command line; returns the exit status.
int runFilterhost(int argc, const char *const *argv);

}  // namespace filterhost

#endif  // FILTERHOST_COMMANDS_H
