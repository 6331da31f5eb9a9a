// The system beep: the terminal bell on standard error, the nearest a Linux desktop has to the
// Windows message beep without a sound library.
#include "beep.h"

#include <cstdio>

void sub_beep() {
    fputc('\a', stderr);
    fflush(stderr);
}
