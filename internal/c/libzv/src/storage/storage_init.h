// Start-up of variable storage: the static block, the dynamic conventional-memory area, the lock pool
// and the peek/poke segment.
#pragma once

// Runs right after cmem_init (it needs cmem and dblock) and before the program thread starts.
// Re-running it starts all four afresh; the tests use that as their reset.
void variable_storage_init();
