// animation_records.cpp -- passing over animation blocks.
#include "import/animation_records.h"

#include "format/read_cursor.h"

using namespace vorplug;  // the read cursor

namespace {

// Passes over the body of one record; false at an unknown tag (the block
// ends) or when the data end.
[[nodiscard]] bool skipRecordBody(uint32_t tag, bool *known) {
    *known = true;
    switch (tag) {
    case tagValue("WAIT"): return true;
    case tagValue("SPIN"):
    case tagValue("FOGA"): return skipBytes(8);
    case tagValue("SCAL"): return skipBytes(24);
    case tagValue("MOVE"): {
        int32_t first = 0, count = 0;
        if (!readInt32(&first) || !readInt32(&count)) return false;
        if (count <= 0)  // a negative count reads no triples, as none
            return true;
        return skipBytes(uint64_t(count) * 12);
    }
    default: *known = false; return true;
    }
}

}  // namespace

int skipAnimation() {
    uint32_t tag = 0;
    if (!skipBytes(8) || !readTag(&tag)) return 0;
    while (tag != tagValue("EANI")) {
        bool known = true;
        if (!skipBytes(8) || !skipRecordBody(tag, &known)) return 0;
        if (!known) return 1;
        if (!readTag(&tag)) return 0;
    }
    return 1;
}
