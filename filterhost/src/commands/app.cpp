// app.cpp -- the command line of filterhost: common options, subcommands,
// and the mapping of failures to exit statuses.
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "command_help.h"
#include "commands.h"
#include "output_guard.h"
#include "model_reach.h"
#include "platform.h"
#include "sandbox.h"

namespace filterhost {
namespace {

// Memory held back for the unwinding after an allocation fails: some
// destructors allocate (a large parsed document is taken apart through a
// stack of its own), and an allocation failing there would end the program
// unreported.  The first failure of operator new releases the reserve and
// throws, so the unwinding has room.
constexpr std::size_t kReserveBytes = std::size_t(16) << 20;
void *gReserve = nullptr;

void releaseReserveAndThrow() {
    std::free(gReserve);
    gReserve = nullptr;
    throw std::bad_alloc();
}

void holdMemoryReserve() {
    gReserve = std::malloc(kReserveBytes);
    std::set_new_handler(releaseReserveAndThrow);
}

// Parses the command line.  Returns -1 when the commands are to run, else
// the exit status (help shown, or a usage error reported).
int parseCommandLine(CLI::App &app, int argc, const char *const *argv) {
    // `help` is run here: CLI11 would take a command's name after it for
    // that command.
    try {
        int word = commandWordAt(app, argc, argv);
        if (word >= 0 && std::string(argv[word]) == "help") {
            runHelp(app, std::vector<std::string>(argv + word + 1, argv + argc));
            return kExitDone;
        }
    } catch (const CommandFailure &failure) {
        if (!failure.message.empty()) report(failure.message);
        return failure.status;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp &help) {
        return app.exit(help);
    } catch (const CLI::ParseError &error) {
        report(error.what());
        report("run filterhost --help for the commands and options");
        return kExitUsage;
    }
    return -1;
}

// Sets the limits of the work run apart (sandbox.h).  Returns -1, or the
// usage error's status after reporting it.
int takeLimits(const std::string &memory, const std::string &timeLimit) {
    sandbox::Limits &limits = sandbox::limits();
    if (!memory.empty()) {
        const std::optional<uint64_t> bytes = sandbox::parseSize(memory);
        if (!bytes) {
            report("--memory: \"" + memory +
                   "\" is not a size of 16M or more (such as 512M, 2G, 1.5GiB)");
            return kExitUsage;
        }
        limits.memoryBytes = *bytes;
    }
    if (!timeLimit.empty()) {
        char *end = nullptr;
        const double seconds = std::strtod(timeLimit.c_str(), &end);
        if (end == timeLimit.c_str() || *end != '\0' || !(seconds > 0) || seconds > 1e6) {
            report("--time-limit: \"" + timeLimit + "\" is not a number of seconds above 0");
            return kExitUsage;
        }
        limits.seconds = seconds;
    }
    return -1;
}

int runCommands(CLI::App &app, Session &session, const std::vector<Command> &commands,
                bool version) {
    if (version) {
        printVersion(session);
        return kExitDone;
    }
    if (app.get_subcommands().empty()) {
        report(
            "give a command: filters, convert, batch, info, texture, render or version (see "
            "--help)");
        return kExitUsage;
    }
    for (const Command &command : commands)
        if (command.app->parsed()) command.run();
    return kExitDone;
}

}  // namespace

int runFilterhost(int argc, const char *const *argv) {
    // Nothing thrown ends the program unreported: a failure that escapes a
    // command (memory running out among them) removes the temporary files
    // and is a failure of the command.
    holdMemoryReserve();
    platform::useBinaryStandardStreams();
    // The filters' own temporary files (the VOR filter's JPEG temporary)
    // go into a private folder of this run ($TEMP and $TMP name it), which
    // goes with every ending, a signal's included; made only when the
    // command runs a filter's export.
    std::optional<TemporaryFolder> scratch;
    try {
        CLI::App app{
            "Converts scenes between scene documents (.json) and the formats of the "
            "loaded filter plug-ins."};
        // No require_subcommand: an unknown command word is then reported
        // as such rather than as a missing command.
        app.fallthrough();
        // Options start with "-" on every system: "/path" is a path, also
        // on Windows (where CLI11 would otherwise take "/name" for an
        // option).
        app.allow_windows_style_options(false);
        Session session;
        app.add_option("--plugins", session.pluginOption,
                       "Plug-in directory (default: $FILTERHOST_PLUGINS, else "
                       "<exe dir>/../lib/filterhost/plugins)")
            ->type_name("DIR");
        app.add_flag("--quiet", session.quiet, "Show no progress");
        app.add_option("--from", session.fromFormat,
                       "Read every input as this format (an extension: obj, v3d, json, ...)")
            ->type_name("EXT");
        app.add_option("--to", session.toFormat,
                       "Write the output as this format (an extension: glb, v3d, json, ...)")
            ->type_name("EXT");
        std::string memory, timeLimit;
        app.add_option("--memory", memory,
                       "Memory that reading or writing another format may take (default 2G)");
        app.add_option("--time-limit", timeLimit,
                       "Seconds that reading or writing another format may take (default 60)");
        app.add_option_function<std::string>(
               "--textures-from",
               [](const std::string &folder) { extraModelFolders().push_back(folder); },
               "A folder whose files models may name besides their own folder (repeatable)")
            ->trigger_on_parse()
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        bool version = false;
        app.add_flag("--version", version,
                     "Show the versions of the program, its libraries and the loaded plug-ins");

        std::vector<Command> commands{
            addFiltersCommand(app, session), addConvertCommand(app, session),
            addBatchCommand(app, session),   addInfoCommand(app, session),
            addTextureCommand(app, session), addRenderCommand(app, session),
            addVersionCommand(app, session)};
        addHelpCommand(app);
        if (int status = parseCommandLine(app, argc, argv); status >= 0) return status;
        if (int status = takeLimits(memory, timeLimit); status >= 0) return status;
        for (const Command &command : commands)
            if (command.filtersWrite && command.app->parsed() && !scratch) {
                scratch.emplace();
                if (scratch->problem().empty()) {
                    platform::setEnvironment("TEMP", scratch->path());
                    platform::setEnvironment("TMP", scratch->path());
                }
            }
        try {
            return runCommands(app, session, commands, version);
        } catch (const CommandFailure &failure) {
            if (!failure.message.empty()) report(failure.message);
            return failure.status;
        }
    } catch (const std::bad_alloc &) {
        removeTemporaryFiles();
        report("out of memory");
    } catch (const std::exception &error) {
        removeTemporaryFiles();
        report(std::string("unexpected failure: ") + error.what());
    } catch (...) {
        removeTemporaryFiles();
        report("unexpected failure");
    }
    return kExitFailed;
}

}  // namespace filterhost
