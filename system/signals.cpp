#include "system/signals.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <utility>

#include "system/runtime_error.h"

namespace trainers::system {
namespace {

// The descriptor on which a status line is shown, or -1. A signal handler can
// be told things only through such variables: they are the only state
// outside the run's own objects. This one is written by the status line and
// by the handler of a stop.
volatile std::sig_atomic_t interrupt_erases_on = -1;

// The terminal whose open line an interrupt ends, or -1, and whether that
// line end needs a carriage return; set while a prompt waits for its line.
volatile std::sig_atomic_t interrupt_ends_line_on = -1;
volatile std::sig_atomic_t line_end_with_return = 0;

// Set by a continuation, cleared by take_continued(), which the reader of
// the terminal calls with the continuation blocked.
volatile std::sig_atomic_t continued = 0;

// The nanoseconds the process has spent stopped by SIGTSTP (Ctrl-Z), added
// up by the handler of the stop once the process is continued; lock-free,
// so as safe in a handler as a sig_atomic_t.
std::atomic<std::int64_t> stopped_ns{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// Whether an interrupt is only noted (hold_interrupts), and whether one was.
volatile std::sig_atomic_t interrupts_held = 0;
volatile std::sig_atomic_t interrupted = 0;

// The exit of a bus error, or none. Read by the handler, so it is a
// lock-free atomic, as safe there as a sig_atomic_t; written only by
// BusErrorExit, which owns what it points to.
std::atomic<const FaultExit*> bus_error_exit{nullptr};
static_assert(std::atomic<const FaultExit*>::is_always_lock_free);

// Only async-signal-safe calls from here to the end of the handlers.

// The monotonic clock in nanoseconds (clock_gettime is async-signal-safe).
std::int64_t monotonic_ns() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}
void erase_status_line() {
  const int fd = interrupt_erases_on;
  if (fd >= 0) {
    // A failure changes nothing at this point.
    [[maybe_unused]] const ssize_t ignored = ::write(fd, ERASE_LINE.data(), ERASE_LINE.size());
  }
}

void end_open_line() {
  const int fd = interrupt_ends_line_on;
  if (fd >= 0) {
    const std::string_view line_end = line_end_with_return != 0 ? "\r\n" : "\n";
    [[maybe_unused]] const ssize_t ignored = ::write(fd, line_end.data(), line_end.size());
  }
}

void set_action(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // A stop and the continuation interrupt no read or write of the run.
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

// Delivers `signal` to the process now with its default action. The handler
// runs with the signal blocked, so it is unblocked for the delivery.
void raise_by_default(int signal) {
  set_action(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
}

extern "C" void end_on_interrupt(int) {
  // Held, the first interrupt is only noted; a second one ends the process
  // as ever, so that a run stuck after training (a picture's name that is a
  // FIFO without a reader) can still be ended.
  if (interrupts_held != 0 && interrupted == 0) {
    interrupted = 1;
    return;
  }
  erase_status_line();
  end_open_line();
  ::_exit(EXIT_INTERRUPTED);
}

// SIGBUS: a mapped page the file no longer holds. Returning would run the
// faulting read again, so the handler always ends the process.
extern "C" void end_on_bus_error(int signal) {
  const FaultExit* const exit = bus_error_exit.load();
  if (exit == nullptr) {
    raise_by_default(signal);
    ::_exit(128 + signal);  // not reached: the default action ends the process
  }
  erase_status_line();
  [[maybe_unused]] ssize_t ignored =
      ::write(STDOUT_FILENO, exit->standard_output.data(), exit->standard_output.size());
  std::array<char, 48> buffer{};
  std::string_view length;
  struct stat status {};
  if (exit->length_of >= 0 && ::fstat(exit->length_of, &status) == 0) {
    length = length_words(status.st_size, buffer);
  }
  const std::array<iovec, 3> parts{
      iovec{const_cast<char*>(exit->diagnostics_head.data()), exit->diagnostics_head.size()},
      iovec{const_cast<char*>(length.data()), length.size()},
      iovec{const_cast<char*>(exit->diagnostics_tail.data()), exit->diagnostics_tail.size()}};
  ignored = ::writev(STDERR_FILENO, parts.data(), static_cast<int>(parts.size()));
  ::_exit(exit->status);
}

// SIGTERM, SIGHUP: the process ends by the signal itself, so the shell still
// tells "Terminated" or "Hangup" and the status is 128 + the signal number.
extern "C" void end_by_signal(int signal) {
  erase_status_line();
  raise_by_default(signal);
}

// SIGTSTP: the process stops as by default, with its status line erased so
// that the shell's "Stopped" starts on a clean line. Once continued, it
// goes on from here; the status line, seeing that it is no longer shown,
// draws itself again at its next tick when the process is in the foreground.
extern "C" void stop_on_suspend(int signal) {
  const int saved_errno = errno;
  erase_status_line();
  interrupt_erases_on = -1;
  // The process stops in raise and goes on from it once continued: the
  // time between is time stopped, which the status line leaves out.
  const std::int64_t stopped_at = monotonic_ns();
  raise_by_default(signal);
  stopped_ns.fetch_add(monotonic_ns() - stopped_at);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  set_action(signal, stop_on_suspend);
  errno = saved_errno;
}

extern "C" void note_continuation(int) {
  continued = 1;
}

// Sets `handler` for `signal`, unless the signal was ignored when the
// program started (nohup, a shell without job control): that is kept.
void handle_unless_ignored(int signal, void (*handler)(int)) {
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
    return;
  }
  set_action(signal, handler);
}

}  // namespace

std::string_view length_words(long long length, std::span<char, 48> buffer) {
  // Digits from the end of the buffer back, then the words before them.
  constexpr std::string_view before = " to ";
  constexpr std::string_view after = " bytes";
  std::size_t end = buffer.size() - after.size();
  std::copy(after.begin(), after.end(), buffer.begin() + static_cast<std::ptrdiff_t>(end));
  std::size_t start = end;
  unsigned long long rest = length < 0 ? 0ULL : static_cast<unsigned long long>(length);
  do {
    buffer[--start] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  start -= before.size();
  std::copy(before.begin(), before.end(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
  return {buffer.data() + start, buffer.size() - start};
}

BusErrorExit::BusErrorExit(FaultExit exit)
    : exit_(std::move(exit)), previous_(bus_error_exit.exchange(&exit_)) {}

BusErrorExit::~BusErrorExit() {
  bus_error_exit.store(previous_);
}

void erase_on_interrupt(int fd) {
  interrupt_erases_on = fd;
}

int status_line_fd() {
  return interrupt_erases_on;
}

void end_line_on_interrupt(int fd, bool carriage_return) {
  // The handler reads the descriptor last: it is set after the line end
  // and cleared first.
  interrupt_ends_line_on = -1;
  line_end_with_return = carriage_return ? 1 : 0;
  interrupt_ends_line_on = fd;
}

std::chrono::nanoseconds time_stopped() {
  return std::chrono::nanoseconds(stopped_ns.load());
}

bool take_continued() {
  if (continued == 0) {
    return false;
  }
  continued = 0;
  return true;
}

void hold_interrupts() {
  interrupts_held = 1;
}

bool interrupt_noted() {
  return interrupted != 0;
}

void install_signal_handling() {
  struct sigaction interrupt {};
  interrupt.sa_handler = end_on_interrupt;
  sigemptyset(&interrupt.sa_mask);
  ::sigaction(SIGINT, &interrupt, nullptr);
  handle_unless_ignored(SIGTERM, end_by_signal);
  handle_unless_ignored(SIGHUP, end_by_signal);
  handle_unless_ignored(SIGTSTP, stop_on_suspend);
  set_action(SIGCONT, note_continuation);
  set_action(SIGBUS, end_on_bus_error);
  std::signal(SIGPIPE, SIG_IGN);
  // A write beyond RLIMIT_FSIZE then fails with EFBIG, which ends the run
  // with code 101 as any failed write.
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace trainers::system
