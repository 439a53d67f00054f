/*
 * Builds and returns the error values for failed allocations and internal faults, and formats a
 * code with its location.
 */
#include "system/runtime_error.h"

#include <cstdio>
#include <string>

namespace trainers::system {

RuntimeError out_of_memory(Location location) {
  return RuntimeError{OUT_OF_MEMORY, location, std::string(OUT_OF_MEMORY_EXPLANATION)};
}

RuntimeError internal_error(std::string_view what) {
  return RuntimeError{INTERNAL_ERROR, where::internal_fault,
                      "internal error, please report it: " + std::string(what)};
}

std::string runtime_error_message(int code, Location location) {
  // Room for the longest result: even an 11-character code makes 41 characters and the final NUL.
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", code,
                static_cast<unsigned>(location.unit), static_cast<unsigned>(location.check));
  return text;
}

}  // namespace trainers::system
