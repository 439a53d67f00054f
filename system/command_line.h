#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "system/console.h"

namespace trainset {

// The arguments of a program, without its name (argv[1] ... argv[argc - 1]).
using Arguments = std::span<char* const>;

inline Arguments arguments_of(int argc, char** argv) {
  return argc > 1 ? Arguments(argv + 1, static_cast<std::size_t>(argc - 1)) : Arguments();
}

// The options every program understands, each only as its one argument.
enum class StandardOption { none, help, version };

// `help` or `version` when the only argument is exactly "--help" or
// "--version"; `none` for anything else, no arguments included.
StandardOption standard_option(Arguments arguments);

// "program VERSION" and a line feed: the version of this build.
std::string version_line(std::string_view program);

// The command line of a program that takes no arguments. With exactly
// "--help" or "--version" writes `usage` or the version line on the console
// output and returns EXIT_COMPLETED: the program ends there. With any other
// arguments writes one line on the diagnostics saying that they are ignored
// and returns nothing, as it does with none: the run goes on as usual.
std::optional<int> take_no_arguments(Arguments arguments, std::string_view program,
                                     std::string_view usage, const Console& console);

}  // namespace trainset
