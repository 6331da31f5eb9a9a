// Where this build keeps what the tests use: the fixtures folder and the programs a test starts. The
// values live in a small source file that the build writes for each test program (zv_test_paths of
// cmake/test_sources.cmake), not on the compiler's command line, so that the test sources compile to the
// same objects in every checkout and build folder and the compiler cache shares them between clones.
// A test program defines only those it uses.
#pragma once

extern const char *const ZV_FIXTURES;     // tests/fixtures of the checkout
extern const char *const AVGCOLOR;        // the tool
extern const char *const FAIL_ALLOC_SHIM; // preloaded into the tool: one allocation of a given size fails
// The window tests' own program units (tests/window/*_probe.cpp and probe_program.cpp).
extern const char *const WINDOW_PROBE;
extern const char *const DISPLAY_PROBE;
extern const char *const EVENTS_PROBE;
extern const char *const KEYBOARD_PROBE;
extern const char *const TEXT_DISPLAY_PROBE;
extern const char *const WINDOW_STATE_PROBE;
