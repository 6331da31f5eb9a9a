// The system beep.
#pragma once

void sub_beep();
