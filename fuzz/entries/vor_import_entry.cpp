// vor_import_entry.cpp -- one VOR import through vorplug's "open" command,
// plain and gzip-wrapped.  The scene the import gives, written as a scene
// document, must be accepted and read back to the same document.
#include "entries.h"

#include <cstdio>
#include <string>

#include "document_reader.h"
#include "document_writer.h"
#include "host/standin.h"
#include "scene_host.h"
#include "scratch.h"
#include "shell/run_command.h"

namespace {

std::string documentOfHostScene() {
    return filterhost::formatDocument(
        filterhost::writeSceneDocument(filterhost::captureHostScene()));
}

// The round trip is checked for documents up to this size: reading a larger
// one back (a scene of thousands of shapes or materials) takes most of a
// second under the sanitizers and coverage, which would leave the fuzzer
// a few hundred inputs a minute.
constexpr size_t kMostRoundTripDocument = 64 * 1024;

// The host scene as a document, read back alone: the same document.
void expectDocumentRoundTrip() {
    const std::string written = documentOfHostScene();
    if (written.size() > kMostRoundTripDocument) return;
    standin::reset();
    filterhost::SceneData scene;
    if (!filterhost::readSceneDocumentText(written, scratchPath("no-such-folder"), scene).empty())
        reportFault("the document of an imported scene is refused");
    filterhost::buildHostScene(scene);
    if (documentOfHostScene() != written)
        reportFault("the document of an imported scene reads back differently");
}

// Nor is it tried for inputs above this size: such an input makes a
// document whose writing alone could pass the target's time limit.
constexpr size_t kMostRoundTripBytes = 16 * 1024;

// Runs "open" on `path`, then releases the scene the import filled (the
// reset also remakes the window's material library, dropping the materials
// the import made).
void importThroughOpen(const std::string &path, bool roundTrip) {
    const long before = standin::liveBlocks();

    HostArgList *args = standin::newArgList({{"open", HOST_ARG_TEXT, path, {}}});
    void *slot = nullptr;
    if (runCommand(&slot, args) != 0) reportFault("\"open\" not recognised");
    releaseFilterState(&slot);
    standin::freeArgList(args);

    if (roundTrip) expectDocumentRoundTrip();
    standin::reset();
    expectNoHostBlockLeft(before, "vor import");
}

}  // namespace

int fuzzVorImport(const uint8_t *data, size_t size) {
    static const std::string plain = scratchPath("import.v3d");
    static const std::string packed = scratchPath("import.v3d.gz");
    // The compressed copy gives the same scene: its round trip is not run again.
    if (writeScratchFile(plain, data, size)) importThroughOpen(plain, size <= kMostRoundTripBytes);
    if (writeScratchGzip(packed, data, size)) importThroughOpen(packed, false);
    std::remove(plain.c_str());
    std::remove(packed.c_str());
    return 0;
}
