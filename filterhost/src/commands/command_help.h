// command_help.h -- the help of filterhost and of each command, and the
// manual page and the shell completions made from the same walk of the
// command line's definition.
#ifndef FILTERHOST_COMMAND_HELP_H
#define FILTERHOST_COMMAND_HELP_H

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"

namespace filterhost {

// Adds the command `help [COMMAND]` to the line (for the listings: it runs
// through runHelp) and makes the help of the program and of every command
// the one written here.  Call once every command is on the line.
void addHelpCommand(CLI::App &app);

// The index in argv of the command's name: the first word that is not an
// option or an option's value; -1 when there is none or an option the
// parser does not know comes first (the parser reports it).  Fails with
// "unknown command" and the nearest command's name when that word is no
// command.
int commandWordAt(CLI::App &app, int argc, const char *const *argv);

// `help` with the words after it: nothing (the program's help), a command's
// name (its help), or the hidden `--format man|bash|zsh` (the manual page,
// a completion script).
void runHelp(CLI::App &app, const std::vector<std::string> &arguments);

// The command nearest to `word` by edit distance.
std::string nearestCommand(CLI::App &app, const std::string &word);

}  // namespace filterhost

#endif  // FILTERHOST_COMMAND_HELP_H
