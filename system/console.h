#pragma once

#include <unistd.h>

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

// Writes `text` to the console diagnostics; a failure is ignored, since what
// is said there never changes the course of the run.
void write_diagnostics(const Console& console, std::string_view text);

}  // namespace trainset
