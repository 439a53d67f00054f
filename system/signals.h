#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

namespace trainers::system {

// What erases a status line on a terminal: back to the line's start, then
// clear to its end.
inline constexpr std::string_view ERASE_LINE = "\r\x1b[K";

// Makes a keyboard interrupt end the process at once with EXIT_INTERRUPTED and
// no message, and a write to a closed pipe or beyond the file-size limit fail
// instead of killing the process. A termination (SIGTERM), a hang-up (SIGHUP)
// and a stop (Ctrl-Z, SIGTSTP) act as by default, after erasing a status line
// that is shown; such a signal that was ignored when the program started
// stays ignored. A continuation (SIGCONT) is noted for take_continued().
// A bus error (SIGBUS) ends the process as a FaultExit says while one is
// armed, and as by default otherwise.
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

// Tells the interrupt handler that the cursor of the terminal `fd` stands at
// the end of a line that is to stay on the screen (a prompt, what is typed
// after it; -1: none): an interrupt ends that line on `fd` before the process
// ends, so that the shell's prompt starts on a line of its own. The line end
// is a line feed, preceded by a carriage return when `carriage_return`.
void end_line_on_interrupt(int fd, bool carriage_return);

// True when the process has been continued (SIGCONT, after a stop or not)
// since the last call; the call clears it. A continuation interrupts a wait
// in poll, so a reader that waits there can act on it (show its prompt
// again).
bool take_continued();

// The time the process has spent stopped by a stop (Ctrl-Z, SIGTSTP) so far,
// each stop counted once the process is continued.
std::chrono::nanoseconds time_stopped();

// From this call on, a keyboard interrupt no longer ends the process: it
// is only noted, so that a run can stop where it stands and finish its work
// (training_plot draws the epochs so far); a second one ends the process as
// ever. A program that never calls this ends at once on an interrupt.
void hold_interrupts();

// True once an interrupt has been noted since hold_interrupts().
bool interrupt_noted();

// How a read of a mapped file that the file no longer holds ends the process:
// the words of a run-time error, prepared before the reads begin, since the
// handler that writes them may only call async-signal-safe functions.
struct FaultExit {
  std::string standard_output;  // the run-time error message, as runtime_error_stop writes it
  // "program: explanation", ended by a line feed, in two parts: between them
  // goes " to N bytes" with the length of the file open on `length_of` when
  // the handler can tell it (fstat), so that the words are those of the
  // same error found by a check of the length.
  std::string diagnostics_head;
  std::string diagnostics_tail;
  int length_of = -1;
  int status = 0;  // the exit status, the error code
};

// " to N bytes", the words that a FaultExit puts between its two parts for a
// file of `length` bytes, written into `buffer`; what is written. Safe in a
// signal handler.
std::string_view length_words(long long length, std::span<char, 48> buffer);

// While an object of this class lives, a bus error (SIGBUS: a page of a
// shared mapping wholly past the end of its shortened file was touched)
// erases a status line that is shown, writes the exit's two texts to
// standard output and standard error, and ends the process with its status
// at once, as a keyboard interrupt does. Objects nest: the latest counts.
class BusErrorExit {
 public:
  explicit BusErrorExit(FaultExit exit);
  BusErrorExit(const BusErrorExit&) = delete;
  BusErrorExit& operator=(const BusErrorExit&) = delete;
  ~BusErrorExit();

 private:
  FaultExit exit_;
  const FaultExit* previous_;
};

}  // namespace trainers::system
