// One start-up step for everything that holds the program's variables.
#include "storage_init.h"

#include "cmem_dynamic.h"
#include "defseg.h"
#include "mem_lock.h"
#include "mem_static.h"

void variable_storage_init() {
    mem_static_init();
    cmem_dynamic_init();
    mem_lock_init();
    defseg_init();
}
