// export_driver.cpp -- the format of a whole VOR scene file: header and
// view, one shape record per exported leaf, trailer.  The output file, the
// wait dialog and the walk over the array are filtershell's runExport.
#include "format/export_driver.h"

#include <cstdint>

#include "format/container.h"
#include "format/shape_record.h"
#include "filtershell/export_session.h"
#include "host/rizodova.h"
#include "transfer/texture_chunks.h"

int32_t generationOptions(const HostShape *shape) {
    int32_t options = kGenerateBase;
    if ((shape->status & HOST_STATUS_SMOOTHED) &&
        !(shape->smoothing.flags & HOST_SMOOTHING_HAS_VALUE))
        options |= kGenerateSmoothed;
    return options;
}

void writeShapeTree(FilterState *state, HostShape *shape) {
    if (!shape || (shape->status & HOST_STATUS_HIDDEN)) return;
    if (shape->status & HOST_STATUS_GROUP) {
        for (HostShape *child = shape->firstChild; child; child = child->nextSibling)
            writeShapeTree(state, child);
        return;
    }
    if (!(shape->status & (HOST_STATUS_MESH | HOST_STATUS_GENERATED | HOST_STATUS_PATCH))) return;
    GeneratedMesh *mesh = Generate_New(shape, generationOptions(shape), _TRUN_ctxtTransformIO);
    if (!mesh) return;  // nothing to give: the shape leaves no record
    const uint32_t nurbs = HOST_STATUS_PATCH | HOST_STATUS_MESH;
    if (shape->status & HOST_STATUS_GENERATED) {
        // generated for the host's sake only
    } else if ((shape->status & nurbs) == nurbs) {
        if (shape->patch)  // a patch shape without its record leaves no record
            writeShapeRecord(state, shape, nullptr);
    } else {
        writeShapeRecord(state, shape, mesh);
    }
    Generate_Close(mesh);
}

namespace {

void beginScene(FilterState *state) {
    writeHeader(state);
    writeView(state);
}

bool finishScene(FilterState *state) {
    writeTrailer(state);
    return true;
}

constexpr filtershell::ExportWriter<FilterState> kSceneWriter{beginScene, writeShapeTree,
                                                              finishScene};

}  // namespace

bool exportScene(FilterState *state, HostShape **shapes, char *path) {
    // Images shared by several shapes are loaded and compressed once.
    rememberWrittenImages();
    const bool written = filtershell::runExport(state, shapes, path, kSceneWriter);
    forgetWrittenImages();
    return written;
}
