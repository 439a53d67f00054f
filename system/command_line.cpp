/*
 * Sorts a trainer's arguments into three outcomes: a status to end with, an operand, or neither,
 * which leaves the caller to prompt. The standard options are tested first, so only arguments that
 * are none of them are looked at as operands.
 */
#include "system/command_line.h"

#include <string_view>

#include "system/runtime_error.h"
#include "system/version.h"

namespace trainers::system {

StandardOption standard_option(Arguments arguments) {
  // With a second argument an option no longer counts: "--help x" gives `none`, and take_operand
  // then reports both as ignored.
  if (arguments.size() != 1) {
    return StandardOption::none;
  }
  const std::string_view only = arguments[0];
  if (only == "--help" || only == "-h") {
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

TrainerCommand take_operand(Arguments arguments, std::string_view program, std::string_view usage,
                            const Console& console) {
  TrainerCommand command;
  switch (standard_option(arguments)) {
    case StandardOption::help:
      write_console(console, usage, where::usage_write);
      command.ended = EXIT_COMPLETED;
      return command;
    case StandardOption::version:
      write_console(console, version_line(program), where::usage_write);
      command.ended = EXIT_COMPLETED;
      return command;
    case StandardOption::none:
      break;
  }
  // An operand that starts with "-" (other than "-" itself) follows "--".
  const auto is_option = [](std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';
  };
  // A lone "-" or an empty argument is an operand; a lone "--" is not, and ends in the diagnostics
  // below.
  if (arguments.size() == 1 && !is_option(arguments[0])) {
    command.operand = arguments[0];
  } else if (arguments.size() == 2 && std::string_view(arguments[0]) == "--") {
    // Taken unchecked, so "-- --help" yields the operand "--help".
    command.operand = arguments[1];
  } else if (!arguments.empty()) {
    // Both fields of `command` stay empty here, just as without arguments.
    write_diagnostics(console, std::string(program) +
                                   ": ignores these arguments and asks for the name at the "
                                   "prompt; it takes one name, or --help or --version\n");
  }
  return command;
}

}  // namespace trainers::system
