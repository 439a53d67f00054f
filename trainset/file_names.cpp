#include "trainset/file_names.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <span>

#include "system/os_file.h"

namespace trainset {

FileNames derive_file_names(std::string_view typed_name) {
  // The scan stops at the first "." or " " among positions 1 ... 8; a
  // position beyond the end of the name matches nothing.
  const std::string_view first_eight = typed_name.substr(0, NAME_LIMIT);
  const std::size_t stop = first_eight.find_first_of(". ");
  std::string text_base;
  std::string store_base;
  if (stop != std::string_view::npos) {
    text_base = store_base = std::string(first_eight.substr(0, stop));
  } else if (first_eight.size() == NAME_LIMIT) {
    // Keeps the store name at eight characters before its dot.
    text_base = std::string(first_eight);
    store_base = std::string(first_eight.substr(0, NAME_LIMIT - 1));
  } else {
    text_base = store_base = std::string(first_eight);
  }
  return FileNames{text_base + ".txt", store_base + "1.dat"};
}

namespace {

bool ends_typed_name(char c) {
  return c == '\r' || c == '\n' || c == '\x1a';
}

// Reads up to buffer.size() bytes of the console input; 0 at its end.
std::size_t read_input(int fd, std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got >= 0) {
      return static_cast<std::size_t>(got);
    }
    if (errno == EINTR) {
      continue;
    }
    const int error = errno;
    if ((error == EAGAIN || error == EWOULDBLOCK) && wait_until_ready(fd, POLLIN)) {
      continue;
    }
    raise_system_error(error, FileOperation::read, "standard input", where::typed_line_read);
  }
}

// The whole line from a terminal. In the terminal's usual line mode one read
// returns one line, through its line feed; a read that returns less than a
// line feed at its end was cut short by Ctrl-D, which ends the line there.
// In a raw mode bytes come as typed, and any line end or Ctrl-D ends it.
std::string read_terminal_line(int fd, bool& line_end_echoed) {
  termios mode{};
  const bool known = ::tcgetattr(fd, &mode) == 0;
  const bool line_mode = known && (mode.c_lflag & ICANON) != 0;
  const bool echoes_line_end =
      known && ((mode.c_lflag & ECHO) != 0 || (line_mode && (mode.c_lflag & ECHONL) != 0));
  std::string line;
  std::array<char, 4096> buffer;
  for (;;) {
    const std::size_t got = read_input(fd, buffer);
    if (got == 0) {
      break;
    }
    const std::string_view chunk(buffer.data(), got);
    line += chunk;
    if (line_mode ? (chunk.back() == '\n' || got < buffer.size())
                  : chunk.find_first_of("\r\n\x1a\x04") != std::string_view::npos) {
      break;
    }
  }
  line_end_echoed = echoes_line_end && !line.empty() && line.back() == '\n';
  return line;
}

// The line from a pipe or a file, one byte at a time so that nothing after
// its end is consumed: the name, and the byte after it when the name has
// NAME_LIMIT bytes.
std::string read_piped_line(int fd) {
  std::string line;
  while (line.size() <= NAME_LIMIT) {
    char c;
    if (read_input(fd, std::span(&c, 1)) == 0) {
      break;
    }
    line += c;
    if (ends_typed_name(c)) {
      break;
    }
  }
  return line;
}

}  // namespace

TypedLine read_typed_line(const Console& console) {
  TypedLine typed;
  const std::string line = ::isatty(console.input) == 1
                               ? read_terminal_line(console.input, typed.line_end_echoed)
                               : read_piped_line(console.input);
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
