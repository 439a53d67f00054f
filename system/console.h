#pragma once

#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "system/runtime_error.h"

namespace trainset {

// The console of a run: the descriptors of its typed input, its output and
// its diagnostics (explanations, warnings, the status line), and the type of
// terminal it is shown on. Programs use the standard ones; tests may pass
// pipes or files.
struct Console {
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
  int diagnostics = STDERR_FILENO;
  std::string_view term = {};  // the TERM of the environment; empty when it is unset
};

// The standard descriptors, and TERM from the environment.
Console standard_console();

// Writes `text` to the console output at once (nothing is held back), or
// throws RuntimeError for `location`.
void write_console(const Console& console, std::string_view text, Location location);

// True when the descriptors `a` and `b` are one and the same terminal.
bool same_terminal(int a, int b);

// A line read from the console input.
struct ConsoleLine {
  std::string line;  // its bytes, its end included when it has one
  // Read from a terminal that echoes what is typed, and ended by a line feed
  // (Enter): the echo has moved the terminal's cursor to a new line.
  bool line_end_echoed = false;
};

// Reads a line from the console input, or throws RuntimeError for
// `location`. From a terminal the whole line is read, through its line feed
// or the end of input (Ctrl-D), so that nothing typed is left in the
// terminal for the shell to run once the program ends. From a pipe or a
// file at most `piped_bytes` bytes are read, one at a time, up to one of
// `piped_ends`, and nothing after it: what follows is left for the next
// reader. A descriptor in non-blocking mode is waited for.
ConsoleLine read_console_line(const Console& console, std::size_t piped_bytes,
                              std::string_view piped_ends, Location location);

// Writes `text` to the console diagnostics; a failure is ignored, since what
// is said there never changes the course of the run.
void write_diagnostics(const Console& console, std::string_view text);

}  // namespace trainset
