// One start-up step for everything that holds the program's variables.
#include "libzv/src/storage/storage_init.h"

#include "libzv/src/storage/cmem_dynamic.h"
#include "libzv/src/storage/defseg.h"
#include "libzv/src/storage/mem_lock.h"
#include "libzv/src/storage/mem_static.h"

void variable_storage_init() {
    mem_static_init();
    cmem_dynamic_init();
    mem_lock_init();
    defseg_init();
}
