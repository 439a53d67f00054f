#include "system/command_line.h"

#include <string_view>

#include "system/runtime_error.h"
#include "system/version.h"

namespace trainset {

StandardOption standard_option(Arguments arguments) {
  if (arguments.size() != 1) {
    return StandardOption::none;
  }
  const std::string_view only = arguments[0];
  if (only == "--help") {
    return StandardOption::help;
  }
  if (only == "--version") {
    return StandardOption::version;
  }
  return StandardOption::none;
}

std::string version_line(std::string_view program) {
  return std::string(program) + " " + TRAINERS_VERSION + "\n";
}

std::optional<int> take_no_arguments(Arguments arguments, std::string_view program,
                                     std::string_view usage, const Console& console) {
  switch (standard_option(arguments)) {
    case StandardOption::help:
      write_console(console, usage, where::usage_write);
      return EXIT_COMPLETED;
    case StandardOption::version:
      write_console(console, version_line(program), where::usage_write);
      return EXIT_COMPLETED;
    case StandardOption::none:
      break;
  }
  if (!arguments.empty()) {
    write_diagnostics(console, std::string(program) +
                                   ": takes no arguments and ignores them; the name of the "
                                   "training set is read at the prompt (see --help)\n");
  }
  return std::nullopt;
}

}  // namespace trainset
