// app.cpp -- the command line of filterhost: common options, subcommands,
// and the mapping of failures to exit statuses.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "commands.h"
#include "output_guard.h"
#include "platform.h"

namespace filterhost {
namespace {

// Memory held back for the unwinding after an allocation fails: some
// destructors allocate (a large parsed document is taken apart through a
// stack of its own), and an allocation failing there would end the program
// unreported.  The first failure of operator new releases the reserve and
// throws, so the unwinding has room.
constexpr std::size_t kReserveBytes = std::size_t(16) << 20;
void *gReserve = nullptr;

void releaseReserveAndThrow()
{
    std::free(gReserve);
    gReserve = nullptr;
    throw std::bad_alloc();
}

void holdMemoryReserve()
{
    gReserve = std::malloc(kReserveBytes);
    std::set_new_handler(releaseReserveAndThrow);
}

// Parses the command line.  Returns -1 when the commands are to run, else
// the exit status (help shown, or a usage error reported).
int parseCommandLine(CLI::App &app, int argc, const char *const *argv)
{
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

int runCommands(CLI::App &app, Session &session, const std::vector<Command> &commands,
                bool version)
{
    if (version) {
        printVersion(session);
        return kExitDone;
    }
    if (app.get_subcommands().empty()) {
        report("give a command: filters, convert, batch, info, texture, render or version (see --help)");
        return kExitUsage;
    }
    for (const Command &command : commands)
        if (command.app->parsed())
            command.run();
    return kExitDone;
}

} // namespace

int runFilterhost(int argc, const char *const *argv)
{
    // Nothing thrown ends the program unreported: a failure that escapes a
    // command (memory running out among them) removes the temporary files
    // and is a failure of the command.
    holdMemoryReserve();
    platform::useBinaryStandardStreams();
    try {
        CLI::App app{"Converts scenes between scene documents (.json) and the formats of the "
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
                       "<exe dir>/../lib/filterhost/plugins)");
        app.add_flag("--quiet", session.quiet, "Show no progress");
        app.add_option("--from", session.fromFormat,
                       "Read every input as this format (an extension: obj, v3d, json, ...)");
        app.add_option("--to", session.toFormat,
                       "Write the output as this format (an extension: glb, v3d, json, ...)");
        bool version = false;
        app.add_flag("--version", version,
                     "Show the versions of the program, its libraries and the loaded plug-ins");

        std::vector<Command> commands{addFiltersCommand(app, session), addConvertCommand(app, session),
                                      addBatchCommand(app, session),
                                      addInfoCommand(app, session), addTextureCommand(app, session),
                                      addRenderCommand(app, session), addVersionCommand(app, session)};
        if (int status = parseCommandLine(app, argc, argv); status >= 0)
            return status;
        try {
            return runCommands(app, session, commands, version);
        } catch (const CommandFailure &failure) {
            if (!failure.message.empty())
                report(failure.message);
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

} // namespace filterhost
