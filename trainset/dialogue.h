#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "system/console.h"
#include "trainset/file_names.h"

namespace trainers::trainset {

// The start-up dialogue: the banner, the prompt and the typed line.

inline constexpr std::string_view PROMPT = "Zadejte jmeno souboru: ";

// What was read at the prompt.
struct TypedLine {
  std::string name;     // the typed name: at most NAME_LIMIT bytes
  bool longer = false;  // the line went on beyond its first NAME_LIMIT characters
  // Read from a terminal whose cursor now stands at the start of a new line
  // (ConsoleLine::line_ended).
  bool line_ended = false;
  friend bool operator==(const TypedLine&, const TypedLine&) = default;
};

// The typed line of `line`, as if it had been typed: its bytes up to the
// first carriage return, line feed or byte 26, at most NAME_LIMIT of them,
// are the typed name. Pure.
TypedLine typed_line_of(std::string_view line);

// Reads the typed line from the console input. The typed name is its bytes
// up to the first carriage return, line feed, byte 26 or end of input, at
// most NAME_LIMIT of them.
//
// From a terminal the whole line is read, through its line feed or the end
// of input (Ctrl-D), so that nothing typed is left in the terminal for the
// shell to run once the program ends. From a pipe or a file at most
// NAME_LIMIT + 1 bytes are read, one at a time, and nothing after the line's
// end: the byte after the name, read only to tell whether the line goes on.
// After Ctrl-Z and fg at a terminal the prompt is shown again.
TypedLine read_typed_line(const system::Console& console);

// The file names of a typed line, with their typed_hint: "no name was typed"
// for an empty name, that standard input gives the name and not the text for
// a line that reads as one of a training text, a word on the NAME_LIMIT
// characters that count for a longer line.
FileNames file_names_of(const TypedLine& typed);

// Writes the banner line and the prompt, reads the typed line and derives
// the file names from it, telling whether the prompt's line is left open.
// With `given` (the program's operand) the line is not read: it is taken as
// if it had been typed, with the same bytes on the console output, except
// that an output terminal shows it after the prompt as its echo would.
FileNames ask_file_names(const system::Console& console, std::string_view banner,
                         std::optional<std::string_view> given = std::nullopt);

}  // namespace trainers::trainset
