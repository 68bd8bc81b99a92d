// render_entry.h -- the table through which the program reaches the
// OpenGL renderer in its own module (lib/filterhost/render.so,
// program_module.h), opened by render_loaded.cpp when `render` or `batch
// --thumbnails` first draws, so that no other command loads EGL and GLES.
// The module's table is render_entry.cpp: the functions of render_gl.h as
// render_egl.cpp defines them.
#ifndef FILTERHOST_RENDER_ENTRY_H
#define FILTERHOST_RENDER_ENTRY_H

#include "program_module.h"
#include "render_gl.h"

namespace filterhost {

struct RenderEntry {
    ModuleTable table;
    std::string (*unavailable)();
    std::vector<unsigned char> (*draw)(std::vector<RenderMesh> meshes, const RenderCamera &camera,
                                       int32_t width, int32_t height,
                                       const std::array<uint8_t, 3> &background);
};

// The module's one exported symbol: a function returning its table.
inline constexpr const char *kRenderEntrySymbol = "filterhost_render_entry";

}  // namespace filterhost

#endif  // FILTERHOST_RENDER_ENTRY_H
