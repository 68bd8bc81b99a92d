// scene_document_entry.cpp -- the scene document reader of filterhost; an
// accepted document is built into the host scene, written back as a
// document, and that document must read back to the same one.
#include "entries.h"

#include <string>

#include "document_reader.h"
#include "document_writer.h"
#include "host/standin.h"
#include "scene_host.h"
#include "scratch.h"

int fuzzSceneDocument(const uint8_t *data, size_t size) {
    const long before = standin::liveBlocks();
    const std::string text(reinterpret_cast<const char *>(data), size);
    // Relative image paths lead nowhere: the folder does not exist.
    static const std::filesystem::path folder = scratchPath("no-such-folder");
    filterhost::SceneData scene;
    const std::string problem = filterhost::readSceneDocumentText(text, folder, scene);
    if (problem.empty()) {
        filterhost::buildHostScene(scene);
        const std::string written = filterhost::formatDocument(
            filterhost::writeSceneDocument(filterhost::captureHostScene()));
        standin::reset();
        filterhost::SceneData again;
        if (!filterhost::readSceneDocumentText(written, folder, again).empty())
            reportFault("a written document is refused");
        filterhost::buildHostScene(again);
        const std::string rewritten = filterhost::formatDocument(
            filterhost::writeSceneDocument(filterhost::captureHostScene()));
        if (rewritten != written) reportFault("a written document reads back differently");
    }
    standin::reset();
    expectNoHostBlockLeft(before, "scene document");
    return 0;
}
