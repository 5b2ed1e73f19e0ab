// One libFuzzer target; KORVANE_FUZZ_TARGET names the entry it feeds.
#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvane::fuzz::runEntry(KORVANE_FUZZ_TARGET, data, size);
    return 0;
}
