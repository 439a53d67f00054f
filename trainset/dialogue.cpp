#include "trainset/dialogue.h"

#include <algorithm>
#include <string>

#include "system/shown_text.h"
#include "trainset/training_text.h"
#include "trainset/whole_number.h"

namespace trainers::trainset {
namespace {

// What ends the typed name: a carriage return, a line feed or byte 26.
constexpr std::string_view NAME_ENDS("\r\n\x1a", 3);

bool ends_typed_name(char c) {
  return NAME_ENDS.find(c) != std::string_view::npos;
}

// True when the typed line reads as a line of a training text, as when the
// text itself is given on standard input: a label of at most MAX_LABEL
// bytes, a space or tab, then words that are whole numbers, the last one
// perhaps cut off by NAME_LIMIT.
bool looks_like_text_line(const TypedLine& typed) {
  const std::string_view line = typed.name;
  const std::size_t label_end = line.find_first_of(" \t");
  if (label_end == 0 || label_end == std::string_view::npos ||
      label_end > static_cast<std::size_t>(MAX_LABEL)) {
    return false;
  }
  int words = 0;
  std::size_t start = line.find_first_not_of(" \t", label_end);
  while (start != std::string_view::npos) {
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    std::string word(line.substr(start, end - start));
    // A word cut off by NAME_LIMIT need only begin a number.
    if (end == line.size() && typed.longer) {
      word += '0';
    }
    if (!parse_whole_number(word)) {
      return false;
    }
    ++words;
    start = line.find_first_not_of(" \t", end);
  }
  return words > 0;
}

}  // namespace

TypedLine typed_line_of(std::string_view line) {
  TypedLine typed;
  std::size_t i = 0;
  while (i < line.size() && !ends_typed_name(line[i]) && typed.name.size() < NAME_LIMIT) {
    typed.name += line[i++];
  }
  typed.longer = i < line.size() && !ends_typed_name(line[i]);
  return typed;
}

namespace {

TypedLine typed_line_read(const system::ConsoleLine& read) {
  TypedLine typed = typed_line_of(read.line);
  typed.line_ended = read.line_ended;
  return typed;
}

}  // namespace

// From a pipe: the name, and the byte after it, which tells whether the
// line goes on.
TypedLine read_typed_line(const system::Console& console) {
  return typed_line_read(system::read_console_line(console, NAME_LIMIT + 1, NAME_ENDS, PROMPT,
                                                   system::where::typed_line_read));
}

FileNames file_names_of(const TypedLine& typed) {
  FileNames names = derive_file_names(typed.name);
  if (typed.name.empty()) {
    names.typed_hint = "no name was typed";
  } else if (looks_like_text_line(typed)) {
    names.typed_hint = "the typed line " + std::string(typed.longer ? "beginning " : "") +
                       system::quoted_text(typed.name) +
                       " looks like a line of a training text: standard input gives the name, "
                       "not the text: printf 'and\\n' | the program reads and.txt";
  } else if (const std::size_t cut = typed.name.find_first_of(". ");
             cut != std::string::npos && typed.name[cut] == '.' && names.text_name != typed.name) {
    // The name ends at its first dot: "./and" and "../sets/and" name .txt,
    // whatever the 8 characters would have allowed.
    names.typed_hint = "the name ends at its first dot, so the typed " +
                       std::string(typed.longer ? "line beginning " : "") +
                       system::quoted_text(typed.name) + " names " +
                       system::shown_text(names.text_name) +
                       "; a folder in the name works where it has no dot: sub/and";
  } else if (typed.longer) {
    names.typed_hint =
        "only the first " + std::to_string(NAME_LIMIT) + " characters of the typed line count";
  }
  return names;
}

FileNames ask_file_names(const system::Console& console, std::string_view banner,
                         std::optional<std::string_view> given) {
  system::write_console(console, std::string(banner) + "\r\n", system::where::banner_write);
  TypedLine typed;
  bool output_line_ended = false;
  if (given) {
    system::write_console(console, PROMPT, system::where::prompt_write);
    typed = typed_line_of(*given);
    output_line_ended = system::echo_on_terminal(console, system::shown_text(*given));
  } else {
    typed = typed_line_read(system::prompt_console_line(console, PROMPT,
                                                        system::where::prompt_write, NAME_LIMIT + 1,
                                                        NAME_ENDS, system::where::typed_line_read));
    output_line_ended = typed.line_ended && system::same_terminal(console.input, console.output);
  }
  FileNames names = file_names_of(typed);
  names.prompt_line_open =
      system::same_terminal(console.output, console.diagnostics) && !output_line_ended;
  return names;
}

}  // namespace trainers::trainset
