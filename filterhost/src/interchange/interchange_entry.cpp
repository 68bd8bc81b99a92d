// interchange_entry.cpp -- the table of the interchange module
// (interchange_entry.h).
#include "interchange_entry.h"

// The name must match kInterchangeEntrySymbol exactly, and C linkage keeps it unmangled so that a
// lookup by that string can find it.
extern "C" __attribute__((visibility("default"))) const filterhost::ModuleTable *
filterhost_interchange_entry() {
    using namespace filterhost;
    // Initialised by position, so the order must follow InterchangeEntry's fields: swapping two
    // with the same signature, such as reads and writes, would still compile.
    static const InterchangeEntry entry{{sizeof(InterchangeEntry), kModuleBuild},
                                        &interchangeUnavailable,
                                        &interchangeVersion,
                                        &interchangeFormats,
                                        &interchangeReads,
                                        &interchangeWrites,
                                        &readInterchangeFile,
                                        &writeInterchangeFile};
    return &entry.table;
}
