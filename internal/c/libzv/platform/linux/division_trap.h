// What the division trap tells the rest of the Linux platform layer.
#pragma once

#include <thread>

// True when the thread is held by the division trap (it trapped and will never run again).
bool division_trap_holds(std::thread::id thread);
