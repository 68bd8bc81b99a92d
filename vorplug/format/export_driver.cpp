// export_driver.cpp -- the export walk and the output file's life.
#include "format/export_driver.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "format/container.h"
#include "format/mesh_chunk.h"
#include "format/patch_chunk.h"
#include "format/writer.h"
#include "filtershell/export_session.h"
#include "host/rizodova.h"
#include "transfer/texture_chunks.h"

namespace {

// Flushes and closes the output; true when nothing was lost on the way.
bool closeOutput(FilterState *state)
{
    bool ok = std::fflush(state->outFile) == 0 && !writeErrorSoFar(state->outFile);
    if (std::fclose(state->outFile) != 0)
        ok = false;
    state->outFile = nullptr;
    return ok;
}

} // namespace

int32_t generationOptions(const HostShape *shape)
{
    int32_t options = kGenerateBase;
    if ((shape->status & HOST_STATUS_SMOOTHED) &&
        !(shape->smoothing.flags & HOST_SMOOTHING_HAS_VALUE))
        options |= kGenerateSmoothed;
    return options;
}

bool openOutput(FilterState *state, const char *nativePath)
{
    resetWriteError();
    state->outputIsRegularFile = 0;
    state->outFile = std::fopen(nativePath, "wb");
    if (!state->outFile)
        return false;
    if (filtershell::isRegularFile(state->outFile))
        state->outputIsRegularFile = 1;
    return true;
}

void writeShapeTree(FilterState *state, HostShape *shape)
{
    if (!shape || (shape->status & HOST_STATUS_HIDDEN))
        return;
    if (shape->status & HOST_STATUS_GROUP) {
        for (HostShape *child = shape->firstChild; child; child = child->nextSibling)
            writeShapeTree(state, child);
        return;
    }
    if (!(shape->status & (HOST_STATUS_MESH | HOST_STATUS_GENERATED | HOST_STATUS_PATCH)))
        return;
    GeneratedMesh *mesh = Generate_New(shape, generationOptions(shape), _TRUN_ctxtTransformIO);
    if (!mesh)
        return; // nothing to give: the shape leaves no record
    const uint32_t nurbs = HOST_STATUS_PATCH | HOST_STATUS_MESH;
    if (shape->status & HOST_STATUS_GENERATED) {
        // generated for the host's sake only
    } else if ((shape->status & nurbs) == nurbs) {
        writePatchShape(state, shape);
    } else {
        writeMeshShape(state, shape, mesh);
    }
    Generate_Close(mesh);
}

namespace {

// The native form of a host path in a block of our own (AllocSafe): the
// host may give a new buffer that lasts only until its next conversion (the
// texture images convert paths of their own); null when memory runs short.
char *nativeCopy(char *path)
{
    const char *native = UnixPath2MsDOSPath(path);
    if (!native)
        return nullptr;
    const std::size_t length = std::strlen(native);
    if (length >= std::size_t(INT32_MAX))
        return nullptr;
    auto *copy = static_cast<char *>(AllocSafe(int32_t(length + 1), 1));
    if (copy)
        std::memcpy(copy, native, length + 1);
    return copy;
}

bool exportTo(FilterState *state, HostShape **shapes, const char *nativePath)
{
    if (!openOutput(state, nativePath))
        return false;
    const int32_t count = shapes ? arraySize(shapes) : 0;
    filtershell::openWaitDialog(count);
    writeHeader(state);
    writeView(state);
    for (int32_t i = 0; i < count; ++i) {
        _ARUN_DoWait(i);
        writeShapeTree(state, shapes[i]);
    }
    writeTrailer(state);
    _ARUN_CloseWait();
    if (closeOutput(state))
        return true;
    if (state->outputIsRegularFile)
        std::remove(nativePath); // the file opened, not the path in host form
    return false;
}

} // namespace

bool exportScene(FilterState *state, HostShape **shapes, char *path)
{
    char *nativePath = nativeCopy(path);
    if (!nativePath)
        return false;
    rememberWrittenImages();
    const bool written = exportTo(state, shapes, nativePath);
    forgetWrittenImages();
    FreeSafe(nativePath);
    return written;
}
