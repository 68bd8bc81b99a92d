// scene_document_entry.cpp -- the scene document reader of filterhost; an
// accepted document is built into the host scene.
#include "entries.h"

#include <string>

#include "document_reader.h"
#include "host/standin.h"
#include "scene_host.h"
#include "scratch.h"

int fuzzSceneDocument(const uint8_t *data, size_t size)
{
    const long before = standin::liveBlocks();
    const std::string text(reinterpret_cast<const char *>(data), size);
    // Relative image paths lead nowhere: the folder does not exist.
    static const std::filesystem::path folder = scratchPath("no-such-folder");
    filterhost::SceneData scene;
    const std::string problem = filterhost::readSceneDocumentText(text, folder, scene);
    if (problem.empty()) filterhost::buildHostScene(scene);
    standin::reset();
    expectNoHostBlockLeft(before, "scene document");
    return 0;
}
