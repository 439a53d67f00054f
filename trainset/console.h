#pragma once

#include <unistd.h>

#include <string_view>

#include "trainset/runtime_error.h"

namespace trainset {

// The console of a run: the descriptors of its typed input and its output.
// Programs use the standard ones; tests may pass pipes or files.
struct Console {
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
};

// Writes `text` to the console output at once (nothing is held back), or
// throws RuntimeError for `location`.
void write_console(const Console& console, std::string_view text, Location location);

}  // namespace trainset
