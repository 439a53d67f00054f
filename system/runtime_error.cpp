#include "system/runtime_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "system/os_file.h"
#include "system/shown_text.h"

namespace trainset {
namespace {

// True when the directory part of `name` (everything before its last slash)
// exists as a directory; a name without a slash lives in the working directory.
bool parent_directory_exists(std::string_view name) {
  const auto slash = name.find_last_of('/');
  if (slash == std::string_view::npos) {
    return true;
  }
  const std::string parent = slash == 0 ? std::string("/") : std::string(name.substr(0, slash));
  // The system would look the name up only to its first NUL byte, which is
  // another directory; no directory has a NUL byte in its name.
  if (parent.find('\0') != std::string::npos) {
    return false;
  }
  struct stat info {};
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// True when the working directory has been removed: a relative name then
// leads nowhere, whatever it is.
bool working_directory_gone() {
  char path[4096];
  return ::getcwd(path, sizeof path) == nullptr && errno == ENOENT;
}

}  // namespace

int error_code_for(int system_error, FileOperation operation, std::string_view name) {
  switch (system_error) {
    case ENOENT:
      if (operation == FileOperation::create || !parent_directory_exists(name)) {
        return PATH_NOT_FOUND;
      }
      return FILE_NOT_FOUND;
    case ENOTDIR:
      return PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
      return TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
    case EPIPE:
      return DISK_WRITE_ERROR;
    case EBADF:
      // A closed standard output: the write could not be done.
      return operation == FileOperation::write ? DISK_WRITE_ERROR : system_error;
    default:
      return system_error;
  }
}

void raise_system_error(int system_error, FileOperation operation, std::string_view name,
                        Location location) {
  std::string explanation = shown_text(name);
  explanation += ": ";
  explanation += std::strerror(system_error);
  if (system_error == ENOENT && !name.starts_with('/') && working_directory_gone()) {
    explanation += " (the working directory no longer exists)";
  }
  throw RuntimeError{error_code_for(system_error, operation, name), location,
                     std::move(explanation)};
}

RuntimeError out_of_memory(Location location) {
  return RuntimeError{OUT_OF_MEMORY, location,
                      "not enough memory (see ulimit -v: a run needs about 19 MiB of address "
                      "space, more while it checks a large set that no weights separate)"};
}

std::string runtime_error_message(int code, Location location) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", code,
                static_cast<unsigned>(location.unit), static_cast<unsigned>(location.check));
  return text;
}

int runtime_error_stop(const RuntimeError& error, std::string_view program) {
  // Standard output may be the very thing that failed; the message is then
  // lost and only the exit status and the explanation remain.
  try_write_all(STDOUT_FILENO, runtime_error_message(error.code, error.location));
  std::string explanation(program);
  explanation += ": ";
  explanation += error.explanation;
  explanation += '\n';
  try_write_all(STDERR_FILENO, explanation);
  return error.code;
}

namespace {

// The descriptor on which a status line is shown, or -1. A signal handler can
// be told things only through such a variable: it is the one piece of state
// outside the run's own objects, written by the status line and by the
// handler of a stop.
volatile std::sig_atomic_t interrupt_erases_on = -1;

constexpr char ERASE_LINE[] = "\r\x1b[K";

// Only async-signal-safe calls from here to the end of the handlers.
void erase_status_line() {
  const int fd = interrupt_erases_on;
  if (fd >= 0) {
    // A failure changes nothing at this point.
    [[maybe_unused]] const ssize_t ignored = ::write(fd, ERASE_LINE, sizeof ERASE_LINE - 1);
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
  erase_status_line();
  ::_exit(EXIT_INTERRUPTED);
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
  raise_by_default(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  set_action(signal, stop_on_suspend);
  errno = saved_errno;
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

void erase_on_interrupt(int fd) {
  interrupt_erases_on = fd;
}

int status_line_fd() {
  return interrupt_erases_on;
}

void install_signal_handling() {
  struct sigaction interrupt {};
  interrupt.sa_handler = end_on_interrupt;
  sigemptyset(&interrupt.sa_mask);
  ::sigaction(SIGINT, &interrupt, nullptr);
  handle_unless_ignored(SIGTERM, end_by_signal);
  handle_unless_ignored(SIGHUP, end_by_signal);
  handle_unless_ignored(SIGTSTP, stop_on_suspend);
  std::signal(SIGPIPE, SIG_IGN);
  // A write beyond RLIMIT_FSIZE then fails with EFBIG, which ends the run
  // with code 101 as any failed write.
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace trainset
