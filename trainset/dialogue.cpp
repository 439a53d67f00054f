#include "trainset/dialogue.h"

#include <string>

namespace trainset {
namespace {

// What ends the typed name: a carriage return, a line feed or byte 26.
constexpr std::string_view NAME_ENDS("\r\n\x1a", 3);

bool ends_typed_name(char c) {
  return NAME_ENDS.find(c) != std::string_view::npos;
}

}  // namespace

TypedLine read_typed_line(const Console& console) {
  TypedLine typed;
  // From a pipe: the name, and the byte after it, which tells whether the
  // line goes on.
  const ConsoleLine read =
      read_console_line(console, NAME_LIMIT + 1, NAME_ENDS, where::typed_line_read);
  typed.line_end_echoed = read.line_end_echoed;
  const std::string& line = read.line;
  std::size_t i = 0;
  while (i < line.size() && !ends_typed_name(line[i]) && typed.name.size() < NAME_LIMIT) {
    typed.name += line[i++];
  }
  typed.longer = i < line.size() && !ends_typed_name(line[i]);
  return typed;
}

FileNames file_names_of(const TypedLine& typed) {
  FileNames names = derive_file_names(typed.name);
  if (typed.name.empty()) {
    names.typed_hint = "no name was typed";
  } else if (typed.longer) {
    names.typed_hint =
        "only the first " + std::to_string(NAME_LIMIT) + " characters of the typed line count";
  }
  return names;
}

FileNames ask_file_names(const Console& console, std::string_view banner) {
  write_console(console, std::string(banner) + "\r\n", where::banner_write);
  write_console(console, PROMPT, where::prompt_write);
  const TypedLine typed = read_typed_line(console);
  FileNames names = file_names_of(typed);
  names.prompt_line_open = same_terminal(console.output, console.diagnostics) &&
                           !(typed.line_end_echoed && same_terminal(console.input, console.output));
  return names;
}

}  // namespace trainset
