#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "system/console.h"

namespace trainers::system {

// The arguments of a program, without its name (argv[1] ... argv[argc - 1]).
using Arguments = std::span<char* const>;

inline Arguments arguments_of(int argc, char** argv) {
  return argc > 1 ? Arguments(argv + 1, static_cast<std::size_t>(argc - 1)) : Arguments();
}

// The options every program understands, each only as its one argument.
enum class StandardOption { none, help, version };

// `help` or `version` when the only argument is exactly "--help" (or "-h")
// or "--version"; `none` for anything else, no arguments included.
StandardOption standard_option(Arguments arguments);

// "program VERSION" and a line feed: the version of this build.
std::string version_line(std::string_view program);

// What the command line of a trainer asks for.
struct TrainerCommand {
  std::optional<int> ended;            // the program ends with this status (--help, --version)
  std::optional<std::string> operand;  // the line to take as typed at the prompt
};

// The command line of a trainer, which takes at most one operand: the line
// that is then not read at the prompt but taken as typed there (preceded by
// "--" when it starts with "-"). With exactly "--help", "-h" or "--version"
// writes `usage` or the version line on the console output, and the program
// ends with EXIT_COMPLETED. Anything else (an unknown option, more than one
// operand) is ignored with one line on the diagnostics that says so, and the
// name is asked for at the prompt as without arguments.
TrainerCommand take_operand(Arguments arguments, std::string_view program, std::string_view usage,
                            const Console& console);

}  // namespace trainers::system
