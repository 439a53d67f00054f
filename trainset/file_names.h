#pragma once

#include <string>
#include <string_view>

#include "system/console.h"

namespace trainset {

// Only the first NAME_LIMIT characters of the typed line count.
inline constexpr std::size_t NAME_LIMIT = 8;

inline constexpr std::string_view PROMPT = "Zadejte jmeno souboru: ";

// The two names derived from the typed name.
struct FileNames {
  std::string text_name;   // training text: text base + ".txt"
  std::string store_name;  // pattern store: store base + "1.dat"
  // Added to the explanation when the training text is missing: why the
  // typed line may not name what was meant ("no name was typed"); may be empty.
  std::string typed_hint = {};
  // True when the prompt's line is still open on the terminal of the
  // console's diagnostics: the prompt was written to that terminal, and no
  // line end typed there and echoed by it has ended that line (the name came
  // from a pipe, or Ctrl-D ended it). What is shown there next continues the
  // prompt's line.
  bool prompt_line_open = false;
  friend bool operator==(const FileNames&, const FileNames&) = default;
};

// Both bases are the characters before the first "." or " " among the first
// eight; when neither occurs, the text base is the whole (eight-character)
// name and the store base drops its eighth character. Pure.
FileNames derive_file_names(std::string_view typed_name);

// What was read at the prompt.
struct TypedLine {
  std::string name;     // the typed name: at most NAME_LIMIT bytes
  bool longer = false;  // the line went on beyond its first NAME_LIMIT characters
  // Read from a terminal that echoes what is typed, and ended by a line feed
  // (Enter): the echo has moved the terminal's cursor to a new line.
  bool line_end_echoed = false;
  friend bool operator==(const TypedLine&, const TypedLine&) = default;
};

// Reads the typed line from the console input. The typed name is its bytes
// up to the first carriage return, line feed, byte 26 or end of input, at
// most NAME_LIMIT of them.
//
// From a terminal the whole line is read, through its line feed or the end
// of input (Ctrl-D), so that nothing typed is left in the terminal for the
// shell to run once the program ends. From a pipe or a file at most
// NAME_LIMIT + 1 bytes are read, one at a time, and nothing after the line's
// end: the byte after the name, read only to tell whether the line goes on.
TypedLine read_typed_line(const Console& console);

// The file names of a typed line, with their typed_hint: "no name was typed"
// for an empty name, a word on the NAME_LIMIT characters that count for a
// longer line.
FileNames file_names_of(const TypedLine& typed);

// Writes the banner line and the prompt, reads the typed line and derives
// the file names from it, telling whether the prompt's line is left open.
FileNames ask_file_names(const Console& console, std::string_view banner);

}  // namespace trainset
