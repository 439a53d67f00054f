#pragma once

#include <string>
#include <string_view>

namespace trainers::trainset {

// Only the first NAME_LIMIT characters of the typed line count.
inline constexpr std::size_t NAME_LIMIT = 8;

// The two names derived from the typed name.
struct FileNames {
  std::string text_name;   // training text: text base + ".txt"
  std::string store_name;  // pattern store: store base + "1.dat"
  // Added to the explanation when the training text is missing: why the
  // typed line may not name what was meant ("no name was typed"); may be empty.
  std::string typed_hint = {};
  // True when the prompt's line is still open on the terminal of the
  // console's diagnostics: the prompt was written to that terminal, and no
  // line end typed there, echoed or written by the program, has ended that
  // line (the name came from a pipe). What is shown there next continues the
  // prompt's line.
  bool prompt_line_open = false;
  friend bool operator==(const FileNames&, const FileNames&) = default;
};

// Both bases are the characters before the first "." or " " among the first
// eight; when neither occurs, the text base is the whole (eight-character)
// name and the store base drops its eighth character. Pure.
FileNames derive_file_names(std::string_view typed_name);

}  // namespace trainers::trainset
