// app.cpp -- the command line of filterhost: common options, subcommands,
// and the mapping of failures to exit statuses.
#include <cstdio>

#include "commands.h"

namespace filterhost {

int runFilterhost(int argc, const char *const *argv)
{
    CLI::App app{"Converts scenes between scene documents (.json) and the formats of the "
                 "loaded filter plug-ins."};
    // No require_subcommand: an unknown command word is then reported as
    // such rather than as a missing command.
    app.fallthrough();
    Session session;
    app.add_option("--plugins", session.pluginOption,
                   "Plug-in directory (default: $FILTERHOST_PLUGINS, else "
                   "<exe dir>/../lib/filterhost/plugins)");
    app.add_flag("--quiet", session.quiet, "Show no progress");
    app.add_option("--from", session.fromFormat,
                   "Read every input as this format (an extension: obj, v3d, json, ...)");
    app.add_option("--to", session.toFormat,
                   "Write the output as this format (an extension: glb, v3d, json, ...)");

    std::vector<Command> commands{addFiltersCommand(app, session), addConvertCommand(app, session),
                                  addInfoCommand(app, session), addTextureCommand(app, session)};
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp &help) {
        return app.exit(help);
    } catch (const CLI::ParseError &error) {
        app.exit(error);
        return kExitUsage;
    }
    if (app.get_subcommands().empty()) {
        report("give a command: filters, convert, info or texture (see --help)");
        return kExitUsage;
    }
    try {
        for (const Command &command : commands)
            if (command.app->parsed())
                command.run();
    } catch (const CommandFailure &failure) {
        if (!failure.message.empty())
            report(failure.message);
        return failure.status;
    }
    return kExitDone;
}

} // namespace filterhost
