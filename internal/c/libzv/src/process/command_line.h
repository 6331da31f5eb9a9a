// The program's command line: all arguments after the program name joined by single spaces, single
// arguments by index, and their count.
#pragma once

#include <cstdint>

struct zvs;

// The joined arguments: a permanent string. Empty without arguments.
extern zvs *func_command_str;

// Start-up, once: joins the arguments and keeps argc and argv (not copied).
void command_initialize(int argc, char **argv);
// A new temporary: the joined arguments (passed bit 0 clear), or argument index (0 is the program's
// path), or "" for an index out of range.
zvs *func_command(int32_t index, int32_t passed);
int32_t func__commandcount();
// Run by the program routine before its first statement: a command line that ends in the chained-start
// tag names a state file in the current directory; its directory is entered, the file deleted, and the
// tag cut from the command line.
void chain_input();
