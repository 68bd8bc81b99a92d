// fuzz_main.cpp -- the libFuzzer entry of one target; FUZZ_ENTRY names the
// shared entry point it drives.
#include "entries.h"

#include "host/standin.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    standin::setQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return FUZZ_ENTRY(data, size);
}
