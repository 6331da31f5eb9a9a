// libFuzzer target for the string operations: the input drives statements against the runtime's strings
// and a plain std::string model side by side (tests/support/zvs_differential.h); any difference, broken
// heap or list, or sanitizer report is a finding.
#include "libzv/src/storage/cmem.h"
#include "libzv/src/strings/zvs.h"
#include "tests/support/zvs_differential.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // One set of variables for the whole run, as a program keeps its variables: permanent
    // conventional-memory strings keep their length/offset pairs for life, so making new ones for every
    // input would fill the area by design.
    static zvs_differential::driver *d = [] {
        cmem_init();
        strings_init();
        strings_init_constants();
        return new zvs_differential::driver;
    }();
    zvs_differential::byte_source in{data, size};
    while (!in.done()) {
        std::string difference = d->step(in);
        if (!difference.empty()) {
            fprintf(stderr, "strings differ from the model: %s\n", difference.c_str());
            abort();
        }
    }
    return 0;
}
