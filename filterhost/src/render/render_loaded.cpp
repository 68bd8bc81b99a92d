// render_loaded.cpp -- render_gl.h in the program: the renderer from its
// module (render_entry.h), opened the first time an image is to be drawn.
// The module lies at <program's folder>/../lib/filterhost/render.so
// (FILTERHOST_RENDER_MODULE), found from the program's own path only;
// without it, drawing is not available and says why.
#include "render_entry.h"
#include "session.h"

namespace filterhost {

namespace {

struct Loaded {
    const RenderEntry *entry = nullptr;
    std::string problem;  // why there is no entry
};

const Loaded &loaded() {
    static const Loaded once = [] {
        Loaded loaded;
        loaded.entry = reinterpret_cast<const RenderEntry *>(openProgramModule(
            FILTERHOST_RENDER_MODULE, kRenderEntrySymbol, sizeof(RenderEntry), loaded.problem));
        return loaded;
    }();
    return once;
}

}  // namespace

std::string rendererUnavailable() {
    const Loaded &module = loaded();
    if (module.entry) return module.entry->unavailable();
    return "render is not available (" + module.problem + ")";
}

std::vector<unsigned char> renderMeshes(std::vector<RenderMesh> meshes, const RenderCamera &camera,
                                        int32_t width, int32_t height,
                                        const std::array<uint8_t, 3> &background) {
    const Loaded &module = loaded();
    if (!module.entry) fail(rendererUnavailable());
    return module.entry->draw(std::move(meshes), camera, width, height, background);
}

}  // namespace filterhost
