// render_entry.cpp -- the table of the renderer's module (render_entry.h).
#include "render_entry.h"

extern "C" __attribute__((visibility("default"))) const filterhost::ModuleTable *
filterhost_render_entry() {
    using namespace filterhost;
    static const RenderEntry entry{
        {sizeof(RenderEntry), kModuleBuild}, &rendererUnavailable, &renderMeshes};
    return &entry.table;
}
