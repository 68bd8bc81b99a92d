// writer.cpp -- the minimal output plug-in's format: all it writes itself.
#include "writer.h"

#include <cstring>

#include "byteorder/big_endian.h"
#include "host/zureru.h"

namespace minimal {
namespace {

void begin(FilterState *state) {
    state->outFile->putBytes("MINI", 4);
    state->outFile->putWord(0);  // the count, patched at the end
}

void writeShape(FilterState *state, HostShape *shape) {
    const char *name = shape && shape->shapeName ? shape->shapeName : "";
    const auto length = static_cast<uint32_t>(std::strlen(name));
    state->outFile->putWord(length);
    state->outFile->putBytes(name, length);
}

bool finish(FilterState *state) {
    state->outFile->putBytes("END ", 4);
    unsigned char count[4];
    byteorder::storeBig32(count, static_cast<uint32_t>(arraySize(state->shapeArray)));
    state->outFile->patch(4, count, sizeof count);
    return true;
}

}  // namespace

FilterState *gFilterState = nullptr;

const filtershell::ExportWriter<FilterState> kWriter{begin, writeShape, finish};

}  // namespace minimal
