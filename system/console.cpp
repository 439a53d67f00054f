#include "system/console.h"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <span>
#include <string>

#include "system/os_file.h"
#include "system/signals.h"

namespace trainers::system {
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

// The line end that moves the cursor of the terminal `fd` to the start of
// the next line: a line feed alone when the terminal adds the carriage
// return itself.
std::string_view terminal_line_end(int fd) {
  termios mode{};
  const bool adds_return =
      ::tcgetattr(fd, &mode) == 0 && (mode.c_oflag & OPOST) != 0 && (mode.c_oflag & ONLCR) != 0;
  return adds_return ? "\n" : "\r\n";
}

// True unless the process is a background job of the terminal `fd`.
bool in_foreground(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground < 0 || foreground == ::getpgrp();
}

// Where a line end reaches the terminal whose cursor follows the prompt and
// what is typed after it: the input's terminal, through the output or the
// diagnostics when either is that terminal; without a terminal input, the
// output when it is a terminal; -1 when there is none.
int open_line_fd(const Console& console) {
  if (::isatty(console.input) == 1) {
    if (same_terminal(console.input, console.output)) {
      return console.output;
    }
    return same_terminal(console.input, console.diagnostics) ? console.diagnostics : -1;
  }
  return ::isatty(console.output) == 1 ? console.output : -1;
}

// While it lives, an interrupt ends the line open on `fd` (-1: none).
class InterruptEndsLine {
 public:
  explicit InterruptEndsLine(int fd) {
    end_line_on_interrupt(fd, fd >= 0 && terminal_line_end(fd).size() == 2);
  }
  InterruptEndsLine(const InterruptEndsLine&) = delete;
  InterruptEndsLine& operator=(const InterruptEndsLine&) = delete;
  ~InterruptEndsLine() { end_line_on_interrupt(-1, false); }
};

// While it lives, or until end(), a keyboard interrupt is held back
// (SIGINT blocked); one that came meanwhile is delivered once it is let go.
class InterruptHeld {
 public:
  InterruptHeld() {
    sigemptyset(&interrupt_);
    sigaddset(&interrupt_, SIGINT);
    ::sigprocmask(SIG_BLOCK, &interrupt_, &before_);
  }
  InterruptHeld(const InterruptHeld&) = delete;
  InterruptHeld& operator=(const InterruptHeld&) = delete;
  ~InterruptHeld() { end(); }
  void end() {
    if (held_) {
      held_ = false;
      ::sigprocmask(SIG_SETMASK, &before_, nullptr);
    }
  }

 private:
  sigset_t interrupt_;
  sigset_t before_;
  bool held_ = true;
};

// Stops the process as a read from the terminal does in the background
// (SIGTTIN to its process group), and returns once it is continued, with the
// continuation pending (it is blocked); `mask` is the signal mask outside
// the wait. False when the process did not stop: SIGTTIN is ignored or
// blocked, or the group is orphaned; the read then tells.
bool stop_for_input(const sigset_t& mask) {
  struct sigaction action {};
  if (::sigaction(SIGTTIN, nullptr, &action) != 0 || action.sa_handler != SIG_DFL ||
      sigismember(&mask, SIGTTIN) == 1) {
    return false;
  }
  ::kill(0, SIGTTIN);
  sigset_t pending;
  return ::sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

// Waits until the terminal `fd` has input to read. A background job stops
// as its read would (the shell says it waits for input) before it reads.
// When the process comes back to the foreground meanwhile (fg after Ctrl-Z
// or after such a stop), `prompt` is shown again on `prompt_fd` (-1:
// nowhere) from the start of the cursor's line. The continuation is blocked
// outside the wait, so none is missed between the look at it and the wait.
void wait_for_terminal(int fd, int prompt_fd, std::string_view prompt) {
  sigset_t continuation;
  sigset_t before;
  sigemptyset(&continuation);
  sigaddset(&continuation, SIGCONT);
  ::sigprocmask(SIG_BLOCK, &continuation, &before);
  for (;;) {
    if (take_continued() && prompt_fd >= 0 && in_foreground(fd)) {
      std::string again = "\r";
      again += prompt;
      try_write_all(prompt_fd, again);
    }
    if (!in_foreground(fd)) {
      if (stop_for_input(before)) {
        continue;
      }
      break;
    }
    pollfd ready{fd, POLLIN, 0};
    // The read after it tells any error of the descriptor.
    if (::ppoll(&ready, 1, nullptr, &before) >= 0 || errno != EINTR) {
      break;
    }
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

// The whole line from a terminal. In the terminal's usual line mode one read
// returns one line, through its line feed; a read that returns less than a
// line feed at its end was cut short by Ctrl-D, which ends the line there.
// In a raw mode bytes come as typed, and any line end or Ctrl-D ends it.
std::string read_terminal_line(int fd, int prompt_fd, std::string_view prompt,
                               bool& line_end_echoed, Location location) {
  termios mode{};
  const bool known = ::tcgetattr(fd, &mode) == 0;
  const bool line_mode = known && (mode.c_lflag & ICANON) != 0;
  const bool echoes_line_end =
      known && ((mode.c_lflag & ECHO) != 0 || (line_mode && (mode.c_lflag & ECHONL) != 0));
  std::string line;
  std::array<char, 4096> buffer;
  for (;;) {
    wait_for_terminal(fd, line.empty() ? prompt_fd : -1, prompt);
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

namespace {

// The line of read_console_line, read while an interrupt ends the line open
// on `line_fd` (open_line_fd).
ConsoleLine read_line_ended_on_interrupt(const Console& console, int line_fd,
                                         std::size_t piped_bytes, std::string_view piped_ends,
                                         std::string_view prompt, Location location) {
  ConsoleLine read;
  if (::isatty(console.input) != 1) {
    read.line = read_piped_line(console.input, piped_bytes, piped_ends, location);
    return read;
  }
  const int prompt_fd = same_terminal(console.input, console.output) ? console.output : -1;
  read.line = read_terminal_line(console.input, prompt_fd, prompt, read.line_ended, location);
  if (!read.line_ended && line_fd >= 0) {
    try_write_all(line_fd, terminal_line_end(line_fd));
    read.line_ended = true;
  }
  return read;
}

}  // namespace

ConsoleLine read_console_line(const Console& console, std::size_t piped_bytes,
                              std::string_view piped_ends, std::string_view prompt,
                              Location location) {
  const int line_fd = open_line_fd(console);
  const InterruptEndsLine interrupt_ends_line(line_fd);
  return read_line_ended_on_interrupt(console, line_fd, piped_bytes, piped_ends, prompt, location);
}

ConsoleLine prompt_console_line(const Console& console, std::string_view prompt,
                                Location prompt_location, std::size_t piped_bytes,
                                std::string_view piped_ends, Location location) {
  const int line_fd = open_line_fd(console);
  // An interrupt before the write ends the run on the line the cursor
  // stands on, one after it ends the prompt's line: held back across the
  // write, it is delivered only once it ends that line.
  InterruptHeld held;
  write_console(console, prompt, prompt_location);
  const InterruptEndsLine interrupt_ends_line(line_fd);
  held.end();
  return read_line_ended_on_interrupt(console, line_fd, piped_bytes, piped_ends, prompt, location);
}

bool echo_on_terminal(const Console& console, std::string_view text) {
  if (::isatty(console.output) != 1) {
    return false;
  }
  std::string echo(text);
  echo += terminal_line_end(console.output);
  try_write_all(console.output, echo);
  return true;
}

}  // namespace trainers::system
