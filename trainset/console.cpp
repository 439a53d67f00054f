/*
 * Sends text straight to the console's output descriptor; failures carry the caller's location.
 */
#include "trainset/console.h"

#include "trainset/os_file.h"

namespace trainset {

void write_console(const Console& console, std::string_view text, Location location) {
  write_all(console.output, text, "standard output", location);
}

}  // namespace trainset
