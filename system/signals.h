#pragma once

#include <string_view>

namespace trainset {

// What erases a status line on a terminal: back to the line's start, then
// clear to its end.
inline constexpr std::string_view ERASE_LINE = "\r\x1b[K";

// Makes a keyboard interrupt end the process at once with EXIT_INTERRUPTED and
// no message, and a write to a closed pipe or beyond the file-size limit fail
// instead of killing the process. A termination (SIGTERM), a hang-up (SIGHUP)
// and a stop (Ctrl-Z, SIGTSTP) act as by default, after erasing a status line
// that is shown; such a signal that was ignored when the program started
// stays ignored.
void install_signal_handling();

// Tells the signal handlers that a status line is shown on `fd` (-1: none is
// shown): an interrupt, a termination or a hang-up erases it with one write
// before the process ends, so the shell's prompt starts on a clean line. A
// stop erases it too before the process stops, and leaves status_line_fd()
// at -1 until the line is drawn again.
void erase_on_interrupt(int fd);

// The descriptor last given to erase_on_interrupt, or -1 once a stop has
// erased the line: the status line then knows that it is no longer shown.
int status_line_fd();

}  // namespace trainset
