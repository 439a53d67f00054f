#include "system/console.h"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <span>
#include <string>

#include "system/os_file.h"

namespace trainset {
namespace {

// Reads up to buffer.size() bytes of the console input; 0 at its end.
std::size_t read_input(int fd, std::span<char> buffer, Location location) {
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
    raise_system_error(error, FileOperation::read, "standard input", location);
  }
}

// The whole line from a terminal. In the terminal's usual line mode one read
// returns one line, through its line feed; a read that returns less than a
// line feed at its end was cut short by Ctrl-D, which ends the line there.
// In a raw mode bytes come as typed, and any line end or Ctrl-D ends it.
std::string read_terminal_line(int fd, bool& line_end_echoed, Location location) {
  termios mode{};
  const bool known = ::tcgetattr(fd, &mode) == 0;
  const bool line_mode = known && (mode.c_lflag & ICANON) != 0;
  const bool echoes_line_end =
      known && ((mode.c_lflag & ECHO) != 0 || (line_mode && (mode.c_lflag & ECHONL) != 0));
  std::string line;
  std::array<char, 4096> buffer;
  for (;;) {
    const std::size_t got = read_input(fd, buffer, location);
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
// its end is consumed: at most `bytes` bytes, up to one of `ends`.
std::string read_piped_line(int fd, std::size_t bytes, std::string_view ends, Location location) {
  std::string line;
  while (line.size() < bytes) {
    char c;
    if (read_input(fd, std::span(&c, 1), location) == 0) {
      break;
    }
    line += c;
    if (ends.find(c) != std::string_view::npos) {
      break;
    }
  }
  return line;
}

}  // namespace

Console standard_console() {
  Console console;
  if (const char* term = std::getenv("TERM")) {
    console.term = term;
  }
  return console;
}

bool same_terminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  return ::isatty(a) == 1 && ::isatty(b) == 1 && ::fstat(a, &first) == 0 &&
         ::fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

void write_console(const Console& console, std::string_view text, Location location) {
  write_all(console.output, text, "standard output", location);
}

void write_diagnostics(const Console& console, std::string_view text) {
  try_write_all(console.diagnostics, text);
}

ConsoleLine read_console_line(const Console& console, std::size_t piped_bytes,
                              std::string_view piped_ends, Location location) {
  ConsoleLine read;
  read.line = ::isatty(console.input) == 1
                  ? read_terminal_line(console.input, read.line_end_echoed, location)
                  : read_piped_line(console.input, piped_bytes, piped_ends, location);
  return read;
}

}  // namespace trainset
