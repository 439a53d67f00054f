#pragma once

#include <string>
#include <string_view>

#include "trainset/console.h"

namespace trainset {

// Only the first NAME_LIMIT characters of the typed line count.
inline constexpr std::size_t NAME_LIMIT = 8;

inline constexpr std::string_view PROMPT = "Zadejte jmeno souboru: ";

// The two names derived from the typed name.
struct FileNames {
  std::string text_name;   // training text: text base + ".txt"
  std::string store_name;  // pattern store: store base + "1.dat"
  friend bool operator==(const FileNames&, const FileNames&) = default;
};

// Both bases are the characters before the first "." or " " among the first
// eight; when neither occurs, the text base is the whole (eight-character)
// name and the store base drops its eighth character. Pure.
FileNames derive_file_names(std::string_view typed_name);

// Reads the typed name from the console input: the bytes up to the first
// carriage return, line feed, byte 26 or end of input, at most NAME_LIMIT of
// them. Nothing after the name is read.
std::string read_typed_name(const Console& console);

// Writes the banner line and the prompt, reads the typed name and derives
// the file names from it.
FileNames ask_file_names(const Console& console, std::string_view banner);

}  // namespace trainset
