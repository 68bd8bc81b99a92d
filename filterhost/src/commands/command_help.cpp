// command_help.cpp -- `filterhost help [COMMAND]`, every --help, and the
// manual page and the bash and zsh completions, all from one walk of the
// command line's definition: an option added to a command shows in each.
#include "command_help.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace filterhost {
namespace {

// Two examples of each command, shown by its help and in the manual page.
const std::map<std::string, std::vector<std::string>> kExamples{
    {"filters", {"filterhost filters", "filterhost filters --resource RADedurar > vor.res"}},
    {"convert",
     {"filterhost convert examples/scene.json scene.v3d",
      "filterhost convert --from obj model.txt --shapes Cube cube.glb"}},
    {"batch",
     {"filterhost batch archive/ converted/ --to glb --report report.jsonl",
      "filterhost batch old/ new/ --to v3d --salvage --jobs 4 --shard 1/3"}},
    {"info", {"filterhost info scene.v3d", "filterhost info --summary --json archive/*.v3d"}},
    {"render",
     {"filterhost render examples/textured.json textured.png",
      "filterhost render scene.v3d scene.png --size 1024x768 --view 4,3,6,0,0,0,0,1,0 --background "
      "#ffffff"}},
    {"texture",
     {"filterhost texture rings.png --pattern 1 --scale 40",
      "filterhost texture wood.png --colormap \"0:#5a3210,0.5:#c8904a,1:#5a3210\" --size 512x512"}},
    {"version",
     {"filterhost version", "filterhost version --plugins build/lib/filterhost/plugins"}},
    {"help", {"filterhost help", "filterhost help convert"}},
};

// What the help, the manual page and both completions show of one option, copied out of the
// parser. An empty value is the mark of a flag: it decides whether a value is printed and whether
// the completions expect a word after the option.
struct OptionText {
    std::string names;                   // "-h, --help", "--from"
    std::vector<std::string> spellings;  // "-h", "--help"
    std::string value;                   // "EXT", "" for a flag
    std::string description;
};

// The parser keeps long names without their dashes, hence "help" and not "--help".
bool isHelpFlag(const CLI::Option *option) {
    const auto &names = option->get_lnames();
    return std::find(names.begin(), names.end(), "help") != names.end();
}

// The options shown (hidden ones, in the group "", are not).
std::vector<OptionText> optionsOf(const CLI::App &app, bool withHelp) {
    std::vector<OptionText> texts;
    for (const CLI::Option *option : app.get_options()) {
        // Positional arguments are left to positionalsOf, which puts them in the usage line.
        if (!option->nonpositional() || option->get_group().empty()) continue;
        // Callers listing a command's own options pass false, as the help flag belongs to the
        // common options they print from the app.
        if (isHelpFlag(option) && !withHelp) continue;
        OptionText text;
        // Short names go first, which gives "-h, --help"; the dashes are put back here because the
        // parser stores names without them.
        for (const std::string &name : option->get_snames()) text.spellings.push_back("-" + name);
        for (const std::string &name : option->get_lnames()) text.spellings.push_back("--" + name);
        for (const std::string &spelling : text.spellings)
            text.names += (text.names.empty() ? "" : ", ") + spelling;
        // An option that accepts no value at all is a flag, and its value stays empty.
        if (option->get_expected_max() != 0) {
            // The value's name alone: the parser appends what its checks
            // accept ("N:INT in [2 - 8192]"), which the description says.
            std::string type = option->get_type_name();
            // "N:INT in [2 - 8192]" becomes "N". Without a colon, find returns npos and substr
            // keeps the whole name.
            type = type.substr(0, type.find(':'));
            // An option with a value but no type name still needs a word here, or it would pass
            // for a flag everywhere else.
            text.value = type.empty() ? "VALUE" : type;
        }
        text.description = option->get_description();
        texts.push_back(std::move(text));
    }
    return texts;
}

// The words after the command's name in its usage line.
std::string positionalsOf(const CLI::App &command) {
    std::string words;
    for (const CLI::Option *option : command.get_options()) {
        if (option->nonpositional()) continue;
        std::string word = option->get_description();
        // A description made only of capitals, dots, spaces, brackets and underscores is itself
        // the usage text: "IN... OUT" is used as it stands. Anything else, such as "the command"
        // of help, falls back to the option's name, giving "[COMMAND]". The unsigned char matters
        // because isupper is undefined for negative values.
        bool upper = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
            return std::isupper(c) || c == '.' || c == ' ' || c == '[' || c == ']' || c == '_';
        });
        if (!upper) {
            word = option->get_name();
            std::transform(word.begin(), word.end(), word.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
            // The dots go on before the brackets, so an optional list reads "[NAME...]".
            if (option->get_items_expected_max() > 1) word += "...";
            if (!option->get_required()) word = "[" + word + "]";
        }
        // Each word brings its own leading space, so callers append the result straight after
        // "[OPTIONS]", and a command without positionals adds nothing.
        words += " " + word;
    }
    return words;
}

std::vector<CLI::App *> commandsOf(CLI::App &app) {
    // A command with an empty group is hidden from everything that uses this list: help, manual,
    // completions, the search for the command word and the suggestions. The filter is needed,
    // since without one the parser returns only the commands it has parsed.
    return app.get_subcommands([](CLI::App *command) { return !command->get_group().empty(); });
}

// A command missing from the table gets an empty list, not an error, so a new command needs an
// entry there for its examples heading to have lines under it.
std::vector<std::string> examplesOf(const std::string &name) {
    auto found = kExamples.find(name);
    return found == kExamples.end() ? std::vector<std::string>{} : found->second;
}

void appendOptionList(std::string &out, const std::vector<OptionText> &options) {
    // Measures the widest left part first, so the descriptions line up. With "--bake-size N" (11 +
    // 1 + 1 = 13) as the widest, "-h, --help" (10) is followed by 13 - 10 + 2 = 5 spaces. The sum
    // here must match how left is built below, or the unsigned subtraction could wrap round.
    std::size_t width = 0;
    for (const OptionText &option : options)
        width = std::max(
            width, option.names.size() + (option.value.empty() ? 0 : option.value.size() + 1));
    for (const OptionText &option : options) {
        std::string left = option.names + (option.value.empty() ? "" : " " + option.value);
        out += "  " + left + std::string(width - left.size() + 2, ' ') + option.description + "\n";
    }
}

std::string programHelp(CLI::App &app) {
    std::string out = "filterhost - " + app.get_description() +
                      "\n\n"
                      "Usage: filterhost [OPTIONS] COMMAND [ARGUMENTS]\n"
                      "       filterhost help [COMMAND]\n\nCommands:\n";
    std::size_t width = 0;
    for (CLI::App *command : commandsOf(app)) width = std::max(width, command->get_name().size());
    for (CLI::App *command : commandsOf(app))
        out += "  " + command->get_name() +
               std::string(width - command->get_name().size() + 2, ' ') +
               command->get_description() + "\n";
    out += "\nCommon options (before or after the command):\n";
    appendOptionList(out, optionsOf(app, true));
    out += "\nRun \"filterhost help COMMAND\" for a command's options and examples.\n";
    return out;
}

std::string commandHelp(CLI::App &app, const CLI::App &command) {
    const std::string &name = command.get_name();
    std::string out = "filterhost " + name + " - " + command.get_description() + "\n\n" +
                      "Usage: filterhost " + name + " [OPTIONS]" + positionalsOf(command) + "\n";
    std::vector<OptionText> own = optionsOf(command, false);
    // The heading is dropped when there is nothing to list, as for help, whose only option besides
    // the help flag is hidden.
    if (!own.empty()) {
        out += "\nOptions:\n";
        appendOptionList(out, own);
    }
    out += "\nCommon options:\n";
    appendOptionList(out, optionsOf(app, true));
    out += "\nExamples:\n";
    for (const std::string &example : examplesOf(name)) out += "  " + example + "\n";
    return out;
}

// --- the manual page -------------------------------------------------------

// Text for roff: backslashes and hyphens escaped, no line starting with a
// control character.
std::string roff(const std::string &text) {
    std::string out;
    for (char c : text) {
        // A bare hyphen may be typeset as a typographic one, which breaks options copied from the
        // page; the escaped form stays a plain minus.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // The inserted escape prints nothing but keeps a leading dot or quote from being read as a
    // request. Only the start of the text is looked at, so the text must be a single line.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

void appendManOptions(std::string &out, const std::vector<OptionText> &options) {
    for (const OptionText &option : options) {
        // The line after .TP is the tag and the one after that its indented description. .BI sets
        // its arguments in turn bold and italic and joins them without a gap, so the space before
        // the value sits inside the first pair of quotes.
        if (option.value.empty())
            out += ".TP\n.B \"" + roff(option.names) + "\"\n";
        else
            out += ".TP\n.BI \"" + roff(option.names) + " \" \"" + roff(option.value) + "\"\n";
        out += roff(option.description) + "\n";
    }
}

std::string manualPage(CLI::App &app) {
    // The literal parts are roff source already, so only texts taken from the command line's
    // definition go through roff(), which would turn the font escapes into visible backslashes.
    // FILTERHOST_VERSION must be a string literal, as it is joined to its neighbours at compile
    // time.
    std::string out =
        ".TH FILTERHOST 1 \"\" \"filterhost " FILTERHOST_VERSION
        "\" \"User Commands\"\n"
        ".SH NAME\nfilterhost \\- " +
        roff(app.get_description()) +
        "\n"
        ".SH SYNOPSIS\n.B filterhost\n[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n"
        ".br\n.B filterhost help\n[\\fICOMMAND\\fR]\n"
        ".SH DESCRIPTION\nfilterhost loads the filter plug-ins and converts between scene "
        "documents (.json), the plug-ins' formats (.v3d, .c4d) and, when built with Assimp, "
        "the common 3D formats; it also describes scenes and renders procedural textures. "
        "The file kind follows the extension unless \\fB\\-\\-from\\fR or \\fB\\-\\-to\\fR "
        "gives it.\n"
        ".SH COMMON OPTIONS\nAllowed before or after the command.\n";
    appendManOptions(out, optionsOf(app, true));
    out += ".SH COMMANDS\n";
    for (CLI::App *command : commandsOf(app)) {
        // The full stop after the description is added here, so the commands' descriptions are
        // written without one.
        out += ".SS \"" + roff(command->get_name()) + "\"\n.B filterhost " +
               roff(command->get_name()) + "\n" + roff("[OPTIONS]" + positionalsOf(*command)) +
               "\n.PP\n" + roff(command->get_description()) + ".\n";
        appendManOptions(out, optionsOf(*command, false));
        out += ".PP\nExamples:\n";
        // .nf and .fi switch line filling off and on again, so an example is not reflowed with the
        // text around it.
        for (const std::string &example : examplesOf(command->get_name()))
            out += ".PP\n.RS\n.nf\n" + roff(example) + "\n.fi\n.RE\n";
    }
    out +=
        ".SH EXIT STATUS\n"
        ".TP\n.B 0\ndone\n"
        ".TP\n.B 1\nthe command failed: an input could not be read, is damaged or not of its kind, "
        "an "
        "output could not be written, memory ran short, a filter raised an alert or an error\n"
        ".TP\n.B 2\nusage error: unknown command or option, missing paths, a file kind that "
        "nothing "
        "reads or writes, an output that is also an input\n"
        ".TP\n.B 128+N\nended by signal N (the temporary output removed first)\n"
        ".SH ENVIRONMENT\n"
        ".TP\n.B FILTERHOST_PLUGINS\nthe plug-in folder, when \\fB\\-\\-plugins\\fR is not given\n"
        ".TP\n.B FILTERHOST_BUILD_THREADS\nthreads that build the edges of large meshes (1 keeps "
        "to one)\n"
        ".SH FILES\n"
        ".TP\n.I <exe dir>/../lib/filterhost/plugins\nthe plug-ins (.so) loaded by default\n"
        ".SH SEE ALSO\nThe README of filterhost, installed in /usr/share/doc/filterhost.\n";
    return out;
}

// --- completions -----------------------------------------------------------

std::string words(const std::vector<OptionText> &options) {
    // Separated by spaces, the form in which compgen -W takes its words.
    std::string out;
    for (const OptionText &option : options)
        for (const std::string &spelling : option.spellings)
            out += (out.empty() ? "" : " ") + spelling;
    return out;
}

// Joins the spellings of the options that take a value into a shell case pattern, such as
// "--from|--to". The result is empty when none does, which is no valid pattern, so bashCompletion
// checks for it.
std::string valueOptions(const std::vector<OptionText> &options) {
    std::string out;
    for (const OptionText &option : options)
        if (!option.value.empty())
            for (const std::string &spelling : option.spellings)
                out += (out.empty() ? "" : "|") + spelling;
    return out;
}

std::string bashCompletion(CLI::App &app) {
    std::vector<OptionText> common = optionsOf(app, true);
    std::string names;
    for (CLI::App *command : commandsOf(app))
        names += (names.empty() ? "" : " ") + command->get_name();
    // Starts with the common options and gathers those of every command, because the script has to
    // step over values before it knows which command it is looking at. A spelling that takes a
    // value in one command is therefore treated so in all of them.
    std::string values = valueOptions(common);
    std::string cases;
    for (CLI::App *command : commandsOf(app)) {
        std::vector<OptionText> own = optionsOf(*command, false);
        cases += "        " + command->get_name() + ") options=\"" + words(own) + "\"";
        if (std::string more = valueOptions(own); !more.empty())
            values += (values.empty() ? "" : "|") + more;
        cases += " ;;\n";
    }
    // The script first looks for the command: in "--plugins DIR convert" the value pattern skips
    // DIR, so convert is found. It then completes by the previous word, by the command, and last
    // by whether the current word starts with a dash. The first matching case wins, so --plugins,
    // which offers folders only, must stand before the general value pattern, and the fixed help
    // branch before the generated ones, which include help as well.
    return "# bash completion for filterhost (made by filterhost help --format bash)\n"
           "_filterhost()\n{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local common=\"" +
           words(common) +
           "\"\n"
           "    local commands=\"" +
           names +
           "\"\n"
           "    local command=\"\" i options=\"\"\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case ${COMP_WORDS[i]} in\n"
           "        " +
           (values.empty() ? "--no-value-options" : values) +
           ") ((i++)) ;;\n"
           "        -*) ;;\n"
           "        *) command=${COMP_WORDS[i]}; break ;;\n"
           "        esac\n"
           "    done\n"
           "    case $prev in\n"
           "    --plugins) COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n"
           "    " +
           (values.empty() ? "--no-value-options" : values) +
           ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
           "    esac\n"
           "    case $command in\n"
           "        \"\") COMPREPLY=($(compgen -W \"$commands $common\" -- \"$cur\")); return ;;\n"
           "        help) COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\")); return ;;\n" +
           cases +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options $common\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -o bashdefault -F _filterhost filterhost\n";
}

// A description inside a zsh spec: quotes, brackets and colons escaped.
std::string zshText(const std::string &text) {
    std::string out;
    for (char c : text) {
        // A single-quoted shell string cannot hold a quote, so the string is closed, an escaped
        // quote added and the string opened again: filter's becomes filter'\''s.
        if (c == '\'')
            out += "'\\''";
        else if (c == '[' || c == ']' || c == ':' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

// One spec per spelling of each option, each on a line of its own.
std::string zshSpecs(const std::vector<OptionText> &options, const std::string &indent,
                     const std::string &lineEnd) {
    std::string out;
    for (const OptionText &option : options)
        for (const std::string &spelling : option.spellings) {
            // A flag's spec ends after the bracketed description. One with a value goes on with a
            // message and an action, as in '--bake-size[...]:N:_files', and --plugins limits the
            // action to folders.
            out += indent + "'" + spelling + "[" + zshText(option.description) + "]";
            if (!option.value.empty())
                out += ":" + zshText(option.value) +
                       (spelling == "--plugins" ? ":_files -/" : ":_files");
            // lineEnd is empty inside the array of common options, but a backslash where the specs
            // are arguments of one command that has to continue on the next line.
            out += "'" + lineEnd + "\n";
        }
    return out;
}

std::string zshCompletion(CLI::App &app) {
    std::string commands;
    std::string cases;
    for (CLI::App *command : commandsOf(app)) {
        commands += "  '" + command->get_name() + ":" + zshText(command->get_description()) + "'\n";
        // help stays in the list of commands, but its branch is written by hand below, since it
        // completes command names and not files.
        if (command->get_name() == "help") continue;
        // Each line but the last ends in a backslash; the file argument closes the call, so it
        // must stay after the specs, and a command without options still gives a valid call.
        cases += "    " + command->get_name() + ")\n      _arguments -s \"${common[@]}\" \\\n" +
                 zshSpecs(optionsOf(*command, false), "        ", " \\") +
                 "        '*:file:_files'\n      ;;\n";
    }
    // The first plain word puts _arguments in the command state and later ones in the argument
    // state, where $line[1] is the command already typed. curcontext is made local because -C
    // changes it.
    return "#compdef filterhost\n# zsh completion for filterhost (made by filterhost help --format "
           "zsh)\n"
           "local -a common commands\n"
           "common=(\n" +
           zshSpecs(optionsOf(app, true), "  ", "") +
           ")\n"
           "commands=(\n" +
           commands +
           ")\n"
           "local curcontext=$curcontext state line\n"
           "_arguments -C \"${common[@]}\" '1:command:->command' '*::argument:->argument'\n"
           "case $state in\n"
           "command)\n  _describe -t commands 'filterhost command' commands\n  ;;\n"
           "argument)\n  case $line[1] in\n"
           "    help)\n      _describe -t commands 'filterhost command' commands\n      ;;\n" +
           cases + "  esac\n  ;;\nesac\n";
}

// Counts the fewest insertions, deletions and replacements that turn a into b: "hlp" and "help"
// are 1 apart. One row of the usual table is enough; it starts as the distances from the empty
// string, so an empty a gives the length of b.
std::size_t editDistance(const std::string &a, const std::string &b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous row's value for j - 1, which row[j - 1] has lost by the time it is
        // needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            // The candidates are, in order, dropping a character of a, adding one of b, and
            // replacing one by the other, which is free when they are equal. Until this assignment
            // row[j] still belongs to the previous row.
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Callers have no code for a return from here, so usageError must not come back.
[[noreturn]] void unknownCommand(CLI::App &app, const std::string &word) {
    usageError("unknown command \"" + word + "\" (did you mean \"" + nearestCommand(app, word) +
               "\"? see filterhost help)");
}

void writeOut(const std::string &text) {
    // Standard output is buffered, so a failed write may show only at the flush.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        fail("cannot write to standard output");
}

}  // namespace

// Compares with every command shown and returns the closest, however far off it is; the result is
// empty only if there are no commands to show.
std::string nearestCommand(CLI::App &app, const std::string &word) {
    std::string best;
    // The largest value of the type, so the first command is taken whatever its distance.
    std::size_t bestDistance = std::string::npos;
    for (CLI::App *command : commandsOf(app)) {
        std::size_t distance = editDistance(word, command->get_name());
        // Strictly smaller, so of equally close commands the one listed first is kept.
        if (distance < bestDistance) {
            best = command->get_name();
            bestDistance = distance;
        }
    }
    return best;
}

// Finds the index in argv of the command word, stepping over the common options in front of it, or
// gives -1 when there is none or the parser should judge the line. For "filterhost --plugins DIR
// convert a b", the option at 1 takes the word at 2 and the result is 3.
int commandWordAt(CLI::App &app, int argc, const char *const *argv) {
    std::vector<CLI::Option *> options = app.get_options();
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--") return -1;
        // A lone "-" is not an option here, so it ends up as an unknown command.
        if (word.size() > 1 && word[0] == '-') {
            // Cuts "--plugins=DIR" down to "--plugins"; without an equals sign the whole word is
            // kept.
            const std::string name = word.substr(0, word.find('='));
            const CLI::Option *known = nullptr;
            for (const CLI::Option *option : options)
                if (option->nonpositional() && option->check_name(name)) known = option;
            // An option the parser does not know is its to report.
            if (!known) return -1;
            // The value is the next word only if it was not joined with an equals sign. Just one
            // word is skipped, so a common option must not take several.
            if (known->get_expected_max() != 0 && name == word) ++i;
            continue;
        }
        for (CLI::App *command : commandsOf(app))
            if (command->get_name() == word) return i;
        // The first plain word has to be a command, so the search ends here and does not try later
        // words.
        unknownCommand(app, word);
    }
    return -1;
}

void addHelpCommand(CLI::App &app) {
    CLI::App *command = app.add_subcommand("help", "Show the help of filterhost or of one command");
    // No variable is bound to these options: runHelp takes the words as given, and the definition
    // supplies the [COMMAND] of the usage line.
    command->add_option("command", "the command");
    command->add_option("--format", "man, bash or zsh")->group("");
    // Every help the parser shows is the one written here.
    auto formatter = [&app](const CLI::App *shown, std::string, CLI::AppFormatMode) {
        // An app without a parent is the program itself; a command gets its own page.
        if (shown == &app || !shown->get_parent()) return programHelp(app);
        return commandHelp(app, *shown);
    };
    app.formatter_fn(formatter);
    // A command takes its parent's formatter when it is created, so those added before this point
    // must be given the new one here. The filter accepts everything, so hidden commands are
    // covered too.
    for (CLI::App *each : app.get_subcommands([](CLI::App *) { return true; }))
        each->formatter_fn(formatter);
}

void runHelp(CLI::App &app, const std::vector<std::string> &arguments) {
    // The format counts only as a separate word right after --format; "--format=man" is one word
    // and ends in the unknown option error below.
    if (arguments.size() == 2 && arguments[0] == "--format") {
        if (arguments[1] == "man") return writeOut(manualPage(app));
        if (arguments[1] == "bash") return writeOut(bashCompletion(app));
        if (arguments[1] == "zsh") return writeOut(zshCompletion(app));
        usageError("help --format: give man, bash or zsh");
    }
    if (arguments.size() > 1) usageError("help: give at most one command");
    if (arguments.empty()) return writeOut(programHelp(app));
    // The help flag is answered here, before the check for unknown options would refuse it.
    // get_subcommand throws for a name it does not know, so addHelpCommand must have run on this
    // app.
    if (arguments[0] == "-h" || arguments[0] == "--help")
        return writeOut(commandHelp(app, *app.get_subcommand("help")));
    if (arguments[0].size() > 1 && arguments[0][0] == '-')
        usageError("help: unknown option " + arguments[0] + " (give a command's name)");
    // Hidden commands are not in this list, so asking for one is answered as an unknown command.
    for (CLI::App *each : commandsOf(app))
        if (each->get_name() == arguments[0]) return writeOut(commandHelp(app, *each));
    unknownCommand(app, arguments[0]);
}

}  // namespace filterhost
