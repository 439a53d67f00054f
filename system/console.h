#pragma once

#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "system/runtime_error.h"

namespace trainers::system {

// The console of a run: the descriptors of its typed input, its output and
// its diagnostics (explanations, warnings, the status line), and the type of
// terminal it is shown on. Programs use the standard ones; tests may pass
// pipes or files.
struct Console {
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
  int diagnostics = STDERR_FILENO;
  std::string_view term = {};  // the TERM of the environment; empty when it is unset
};

// The standard descriptors, and TERM from the environment.
Console standard_console();

// Writes `text` to the console output at once (nothing is held back), or
// throws RuntimeError for `location`.
void write_console(const Console& console, std::string_view text, Location location);

// True when the descriptors `a` and `b` are one and the same terminal.
bool same_terminal(int a, int b);

// A line read from the console input.
struct ConsoleLine {
  std::string line;  // its bytes, its end included when it has one
  // Read from a terminal whose cursor now stands at the start of a new line:
  // the terminal echoed the line feed that ended the line (Enter), or the
  // reader wrote a line end there itself (the line was ended by Ctrl-D, or
  // not echoed).
  bool line_ended = false;
};

// Reads a line from the console input, or throws RuntimeError for
// `location`. From a terminal the whole line is read, through its line feed
// or the end of input (Ctrl-D), so that nothing typed is left in the
// terminal for the shell to run once the program ends. From a pipe or a
// file at most `piped_bytes` bytes are read, one at a time, up to one of
// `piped_ends`, and nothing after it: what follows is left for the next
// reader. A descriptor in non-blocking mode is waited for.
//
// The line stays on the screen as a line of its own: while the read waits,
// a keyboard interrupt ends the line the terminal's cursor stands on before
// the process ends; a line from a terminal that the terminal did not end
// itself gets its line end written there. Either goes to the input's terminal
// through the output or the diagnostics that show it (without a terminal
// input, to the output when it is a terminal), so the output's bytes change
// only when it is that terminal. Once the process is continued in the
// foreground (fg after Ctrl-Z) while it waits at a terminal, `prompt` is
// shown again on the output when the output is that terminal.
ConsoleLine read_console_line(const Console& console, std::size_t piped_bytes,
                              std::string_view piped_ends, std::string_view prompt,
                              Location location);

// Writes `prompt` to the console output, as write_console does for
// `prompt_location`, and reads the line typed after it as read_console_line
// does. A keyboard interrupt is held back from before the write until it
// ends the prompt's line: whenever it comes, the prompt is not shown or its
// line is ended, and no line end is added to a line without the prompt.
ConsoleLine prompt_console_line(const Console& console, std::string_view prompt,
                                Location prompt_location, std::size_t piped_bytes,
                                std::string_view piped_ends, Location location);

// Shows `text` and a line end on the console output when it is a terminal,
// as the terminal's echo would show a line typed there; true when it was
// written. An output that is not a terminal gets nothing. A failure is
// ignored, as it changes nothing in the run.
bool echo_on_terminal(const Console& console, std::string_view text);

// Writes `text` to the console diagnostics; a failure is ignored, since what
// is said there never changes the course of the run.
void write_diagnostics(const Console& console, std::string_view text);

}  // namespace trainers::system
