// command_filters.cpp -- `filterhost filters [--resource NAME]`: the loaded
// filters, or one filter's registration resource byte for byte.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "interchange.h"

namespace filterhost {
namespace {

// The dash keeps the last column from being blank for a filter that can neither import nor export.
std::string abilities(const standin::Registration &registration) {
    if (registration.canImport && registration.canExport) return "import,export";
    if (registration.canImport) return "import";
    if (registration.canExport) return "export";
    return "-";
}

// The formats read and written through Assimp, under their own heading;
// an extension that a filter registers is the filter's.
void listInterchangeFormats() {
    // An empty string means the formats are available; otherwise it holds the reason, which is
    // printed in place of the list without failing the command.
    if (std::string missing = interchangeUnavailable(); !missing.empty()) {
        std::printf("\nOther formats: not available (%s)\n", missing.c_str());
        return;
    }
    std::printf("\nOther formats (through Assimp):\n");
    for (const InterchangeFormat &format : interchangeFormats()) {
        // The last case is reached whenever reads is false, so the list is expected to hold no
        // format that goes neither way.
        const char *ways = format.reads && format.writes ? "read,write"
                           : format.reads                ? "read"
                                                         : "write";
        std::printf("  %-10s %-11s %s\n", format.extension.c_str(), ways,
                    format.description.c_str());
    }
}

void listFilters(Session &session) {
    for (const auto &filter : session.filters()) {
        const standin::Registration &r = filter->registration;
        std::printf("%-12s %-8s %-6s %s\n", r.name.c_str(), r.realName.c_str(), r.extension.c_str(),
                    abilities(r).c_str());
    }
    listInterchangeFormats();
    // The printf results above are not checked one by one: a full disk may show only at the flush,
    // and ferror still remembers an earlier failed write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail("cannot write to standard output");
}

void writeResource(Session &session, const std::string &name) {
    for (const auto &filter : session.filters()) {
        if (filter->registration.name != name) continue;
        const std::string &bytes = filter->resource;
        // Written by length, not as a C string, so zero bytes inside the resource survive, and no
        // newline is added.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
            std::fflush(stdout) != 0)
            fail("cannot write to standard output");
        return;
    }
    fail("no filter is named \"" + name + "\" (see filterhost filters)");
}

}  // namespace

Command addFiltersCommand(CLI::App &app, Session &session) {
    // The parser fills this string after this function has returned, so the callback shares its
    // ownership.
    auto resource = std::make_shared<std::string>();
    CLI::App *command = app.add_subcommand("filters", "List the loaded filters");
    CLI::Option *option = command->add_option(
        "--resource", *resource, "Write the named filter's registration resource as it stands");
    return {command, [&session, resource, option] {
                // Asks whether the option was given, so an empty name is looked up and not taken
                // for a plain listing.
                if (option->count() > 0)
                    writeResource(session, *resource);
                else
                    listFilters(session);
            }};
}

}  // namespace filterhost
