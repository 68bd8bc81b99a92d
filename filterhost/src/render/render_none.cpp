// render_none.cpp -- the stand-in for builds without an OpenGL renderer
// (the Windows build): no images are drawn.
#include "render_gl.h"
#include "render_scene.h"

#include "session.h"

namespace filterhost {

std::string rendererUnavailable() {
    return "this build of filterhost has no OpenGL renderer: render is not available";
}

std::vector<RenderMesh> collectRenderMeshes(const std::vector<HostShape *> &) { return {}; }

std::vector<unsigned char> renderMeshes(std::vector<RenderMesh>, const RenderCamera &, int32_t,
                                        int32_t, const std::array<uint8_t, 3> &) {
    fail(rendererUnavailable());
}

}  // namespace filterhost
