#include "system/console.h"

#include <sys/stat.h>

#include <cstdlib>

#include "system/os_file.h"

namespace trainset {

Console standard_console() {
  Console console;
  if (const char* term = std::getenv("TERM")) {
    console.term = term;
  }
  return console;
}

bool same_terminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  return ::isatty(a) == 1 && ::isatty(b) == 1 && ::fstat(a, &first) == 0 &&
         ::fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

void write_console(const Console& console, std::string_view text, Location location) {
  write_all(console.output, text, "standard output", location);
}

void write_diagnostics(const Console& console, std::string_view text) {
  try_write_all(console.diagnostics, text);
}

}  // namespace trainset
