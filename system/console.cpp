#include "system/console.h"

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

void write_console(const Console& console, std::string_view text, Location location) {
  write_all(console.output, text, "standard output", location);
}

void write_diagnostics(const Console& console, std::string_view text) {
  try_write_all(console.diagnostics, text);
}

}  // namespace trainset
