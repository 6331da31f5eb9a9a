// The tool's program unit. The report routine is not written yet: the program ends at once.
#include "../libzv/program_end.h"
#include "../libzv/src/fpu_control.h"

void set_dynamic_info() {}

void ZVMAIN(void *) {
    fpu_set_program_control_word();
    end_program_now();
}
