// command_version.cpp -- `filterhost version` (and `filterhost --version`):
// the program's version, the versions of the compression libraries the
// filters use and of the interchange library, and the filters that load.
#include <cstdio>

#include <jpeglib.h>
#include <zlib.h>

#include "commands.h"
#include "interchange.h"

namespace filterhost {
namespace {

#define FILTERHOST_STRINGIFY_(x) #x
#define FILTERHOST_STRINGIFY(x) FILTERHOST_STRINGIFY_(x)

std::string jpegVersion() {
    std::string text =
        std::to_string(JPEG_LIB_VERSION / 10) + "." + std::to_string(JPEG_LIB_VERSION % 10);
#ifdef LIBJPEG_TURBO_VERSION
    text += " (libjpeg-turbo " FILTERHOST_STRINGIFY(LIBJPEG_TURBO_VERSION) ")";
#endif
    return text;
}

// The loaded filters' names and files, or why none loads.
std::string pluginNames(Session &session) {
    try {
        std::string names;
        for (const auto &filter : session.filters()) {
            std::string file = filter->path.substr(filter->path.find_last_of('/') + 1);
            names += (names.empty() ? "" : ", ") + filter->registration.name + " (" + file + ")";
        }
        return names;
    } catch (const CommandFailure &failure) {
        return "none (" + failure.message + ")";
    }
}

}  // namespace

void printVersion(Session &session) {
    std::string text = "filterhost " FILTERHOST_VERSION
                       "\n"
                       "zlib " +
                       std::string(zlibVersion()) +
                       "\n"
                       "libjpeg " +
                       jpegVersion() +
                       "\n"
                       "assimp " +
                       interchangeVersion() +
                       "\n"
                       "plug-ins: " +
                       pluginNames(session) + "\n";
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        fail("cannot write to standard output");
}

Command addVersionCommand(CLI::App &app, Session &session) {
    CLI::App *command = app.add_subcommand("version",
                                           "Show the versions of the program, its "
                                           "libraries and the loaded plug-ins");
    return {command, [&session] { printVersion(session); }};
}

}  // namespace filterhost
