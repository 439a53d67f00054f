/*
 * Gives tests temporary folders, files, child processes, training runs and a pseudo-terminal.
 * run_program forks; the child goes through start_child, which sets up signals, descriptors and
 * limits before it executes the program, while the parent feeds input, collects output and reaps
 * the child. The training helpers write a text into a temporary folder, convert it, open the
 * resulting store and record the weights after each epoch. Failures to set something up in the
 * test process are mostly thrown as std::runtime_error, whereas the child can only report them by
 * message and exit status.
 */
#include "tests/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "trainset/training_text.h"

namespace trainers {

namespace testing_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "trainers-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable string, and path_ is taken
  // from that string only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // Errors go into this variable because an exception leaving a destructor would end the whole
  // test program.
  std::error_code ignored;
  // Tests may leave read-only entries behind; make them removable first.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  std::ostringstream content;
  // Inserting an empty buffer sets the fail state of `content`, but str() still returns the empty
  // string, so an empty file reads as "".
  content << in.rdbuf();
  return content.str();
}

bool file_exists(const std::string& path) {
  return std::filesystem::exists(path);
}

std::string bytes(std::initializer_list<int> values) {
  std::string result;
  for (const int v : values) {
    result += static_cast<char>(v);
  }
  return result;
}

namespace {

// Leaves with _exit, so that the exit handlers and unflushed stream buffers copied from the test
// process by fork do not run a second time. Once standard error has been redirected, the message
// ends up in RunResult::err, with status 127.
[[noreturn]] void child_fails(const char* what) {
  const std::string text = std::string("test child: ") + what + "\n";
  [[maybe_unused]] auto ignored = ::write(STDERR_FILENO, text.data(), text.size());
  ::_exit(127);
}

void start_child(const std::string& program, const std::filesystem::path& dir,
                 const RunOptions& options, int in_read, int out_write, int err_write) {
  // An ignored signal stays ignored across exec, and run_program itself ignores SIGPIPE in the
  // test process, so without this reset later children would inherit that. The signals a test
  // wants ignored are set afterwards and win.
  for (const int signal : {SIGINT, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP, SIGTSTP}) {
    ::signal(signal, SIG_DFL);
  }
  for (const int signal : options.ignored_signals) {
    ::signal(signal, SIG_IGN);
  }
  if (::chdir(dir.c_str()) != 0)
    child_fails("chdir");
  // rmdir succeeds only on an empty folder, and `dir` should be absolute here, since the chdir
  // above has changed what a relative path refers to.
  if (options.working_directory_removed && ::rmdir(dir.c_str()) != 0)
    child_fails("rmdir");
  // The pipes are close-on-exec, but a descriptor made by dup2 is not, so these copies survive
  // into the program.
  if (::dup2(in_read, STDIN_FILENO) < 0)
    child_fails("dup2 stdin");
  if (::dup2(err_write, STDERR_FILENO) < 0)
    child_fails("dup2 stderr");
  if (options.input_closed) {
    ::close(STDIN_FILENO);
  }
  if (options.output_closed) {
    ::close(STDOUT_FILENO);
  } else if (options.output_path) {
    // Without O_CREAT or O_TRUNC the path must already exist, and its old content is not cut off.
    // A relative path is looked up in `dir`.
    const int fd = ::open(options.output_path->c_str(), O_WRONLY);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
      child_fails("open output");
  } else if (::dup2(out_write, STDOUT_FILENO) < 0) {
    child_fails("dup2 stdout");
  }
  // Only standard input, output and error reach the program, whatever the
  // test runner left open.
  ::close_range(3, ~0u, 0);
  // Last, since a failure above is told there.
  if (options.error_closed) {
    ::close(STDERR_FILENO);
  }
  if (options.file_size_limit) {
    // Soft and hard limit are set alike, so an unprivileged program cannot raise its own limit
    // again.
    const rlimit limit{*options.file_size_limit, *options.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
      child_fails("setrlimit");
  }
  if (options.open_files_limit) {
    const rlimit limit{*options.open_files_limit, *options.open_files_limit};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
      child_fails("setrlimit");
  }
  if (options.address_space_limit) {
    const rlimit limit{*options.address_space_limit, *options.address_space_limit};
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
      child_fails("setrlimit");
  }
  if (options.unprivileged && ::geteuid() == 0) {
    constexpr uid_t NOBODY = 65534;
    // The group has to change first: after setuid the process would no longer have the right to
    // change it.
    if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
      child_fails("setuid");
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : options.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  // Reached only when execv has failed, since on success it does not return.
  child_fails("exec");
}

}  // namespace

// The parent closes its copies of the child's pipe ends, as end of file arrives only when every
// write end is closed. For the same reason a process that the program leaves behind with its
// output open keeps the loop below going until the timeout.
RunResult run_program(const std::string& program, const std::filesystem::path& dir,
                      const RunOptions& options) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    throw std::runtime_error("fork");
  }
  if (pid == 0) {
    start_child(program, dir, options, in_pipe[0], out_pipe[1], err_pipe[1]);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // Writes to a child that has already gone must not kill the test.
  ::signal(SIGPIPE, SIG_IGN);

  RunResult result;
  int in_fd = in_pipe[1];
  int out_fd = out_pipe[0];
  int err_fd = err_pipe[0];
  std::string_view pending;  // input still to write
  // Waiting in standard error, the input is written at once.
  bool input_released = !options.wait_for.has_value() || options.wait_in_errors;
  // Starts out true when there is no text to wait for, which also keeps the empty wait_for from
  // being dereferenced below.
  bool waited = !options.wait_for.has_value();
  if (input_released) {
    pending = options.input;
  }
  auto close_fd = [](int& fd) {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  };
  // The loop closes the input only after a write or a release, so empty input is closed here to
  // let the program see end of file.
  if (input_released && pending.empty()) {
    close_fd(in_fd);
  }

  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  while (out_fd >= 0 || err_fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    int count = 0;
    if (out_fd >= 0)
      fds[count++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0)
      fds[count++] = {err_fd, POLLIN, 0};
    // Polled only while there is input to write; an idle pipe is nearly always writable and would
    // make the loop spin.
    if (in_fd >= 0 && !pending.empty())
      fds[count++] = {in_fd, POLLOUT, 0};
    const int ready = ::poll(fds, static_cast<nfds_t>(count), static_cast<int>(left.count()));
    // An interrupted poll leaves `ready` at -1, which skips the loop below, and the next round
    // works out the time left afresh.
    if (ready < 0 && errno != EINTR) {
      throw std::runtime_error("poll");
    }
    for (int j = 0; j < count && ready > 0; ++j) {
      // Hang-ups and errors are reported here without being asked for; the read or write that
      // follows then fails or returns 0 and closes the descriptor.
      if (fds[j].revents == 0)
        continue;
      if (fds[j].fd == in_fd) {
        const ssize_t put = ::write(in_fd, pending.data(), pending.size());
        if (put <= 0) {
          // The program no longer reads its input, so the rest is dropped and the pipe is closed
          // just below.
          pending = {};
        } else {
          pending.remove_prefix(static_cast<std::size_t>(put));
        }
        if (pending.empty())
          close_fd(in_fd);
        continue;
      }
      char buffer[4096];
      const ssize_t got = ::read(fds[j].fd, buffer, sizeof buffer);
      const bool is_out = fds[j].fd == out_fd;
      if (got <= 0) {
        close_fd(is_out ? out_fd : err_fd);
        continue;
      }
      (is_out ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
    }
    // Searches everything collected so far, not just the last read, so a text split between two
    // reads is still found.
    if (!waited && (options.wait_in_errors ? result.err : result.out).find(*options.wait_for) !=
                       std::string::npos) {
      waited = true;
      if (options.at_text == RunOptions::Action::interrupt) {
        ::kill(pid, SIGINT);
      } else if (options.at_text == RunOptions::Action::terminate) {
        ::kill(pid, SIGTERM);
      } else if (options.at_text == RunOptions::Action::hang_up) {
        ::kill(pid, SIGHUP);
      } else if (options.at_text == RunOptions::Action::close_output) {
        // With the reading end gone, the program's next write to standard output raises SIGPIPE or
        // fails with EPIPE. Standard error is still collected.
        close_fd(out_fd);
      }
      if (!input_released) {
        input_released = true;
        pending = options.input;
        if (pending.empty())
          close_fd(in_fd);
      }
    }
  }
  close_fd(in_fd);
  close_fd(out_fd);
  close_fd(err_fd);

  int wait_status = 0;
  struct rusage usage {};
  if (!result.timed_out) {
    // The pipes are closed; give the child the rest of the time to exit.
    while (::wait4(pid, &wait_status, WNOHANG, &usage) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        result.timed_out = true;
        ::kill(pid, SIGKILL);
        break;
      }
      ::usleep(1000);
    }
  }
  // Both timeout paths have sent SIGKILL, so this blocking wait collects the killed child and its
  // usage; the status is then 128 + 9 = 137 if the signal ended it.
  if (result.timed_out) {
    ::wait4(pid, &wait_status, 0, &usage);
  }
  result.peak_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    result.status = 128 + WTERMSIG(wait_status);
  }
  return result;
}

// `x` is taken as it is, so a bias value must already be in it, and n counts it.
trainset::TrainingSet single_pattern(const std::vector<trainset::PatternValue>& x,
                                     trainset::PatternValue target) {
  trainset::TrainingSet set;
  set.n = static_cast<int>(x.size());
  set.pattern_count = 1;
  set.targets[0] = target;
  std::copy(x.begin(), x.end(), set.x.begin());
  return set;
}

MemorySet memory_set(const std::vector<Pattern>& patterns, trainset::LimitPolicy policy) {
  trainset::TrainingSet set;
  // Inputs {5, 6} give n = 3 and the values 5 6 1. The first pattern sets n, so all patterns need
  // equally many inputs.
  set.n = patterns.empty() ? 1 : static_cast<int>(patterns.front().inputs.size()) + 1;
  set.pattern_count = static_cast<int>(patterns.size());
  std::vector<trainset::PatternValue> values;
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    for (const int v : patterns[k].inputs) {
      values.push_back(static_cast<trainset::PatternValue>(v));
    }
    values.push_back(1);
    set.targets[k] = static_cast<trainset::PatternValue>(patterns[k].target);
  }
  return {set, trainset::PatternMatrix{set.n, set.pattern_count, std::move(values)}, policy};
}

void prepare_training(const TempDir& dir, const std::string& text, trainset::LimitPolicy policy,
                      trainset::TrainingSet& set, trainset::PatternStore& store) {
  write_file(dir.file("t.txt"), text);
  // The conversion must come first: it fills `set` and writes the t1.dat that the store then
  // opens.
  trainset::convert_training_text({dir.file("t.txt"), dir.file("t1.dat")}, set, policy);
  store.open_store(dir.file("t1.dat"));
}

namespace {

// Trains from zero weights with `train`, which calls one of the epoch loops
// with the store, the set, the weights and a watch.
template <typename Outcome, typename Weight, typename Train>
Trained<Outcome, Weight> train_on(const std::string& text, trainset::LimitPolicy policy,
                                  Train train) {
  // Declared before the store, so it is destroyed after it, and the folder is removed only once
  // the store is gone.
  TempDir dir;
  trainset::TrainingSet set;
  trainset::PatternStore store(policy);
  prepare_training(dir, text, policy, set, store);
  Trained<Outcome, Weight> result;
  // The number of weights is known only after the conversion has set n.
  result.w.assign(static_cast<std::size_t>(set.n), Weight{});
  result.outcome = train(store, set, std::span<Weight>(result.w),
                         [&](std::int64_t, std::int64_t, std::span<const Weight> w) {
                           // The span only refers to weights owned elsewhere, so each epoch's
                           // values are copied to keep them from later changes.
                           result.after_epoch.emplace_back(w.begin(), w.end());
                         });
  return result;
}

}  // namespace

Trained<delta::DeltaOutcome, double> train_delta_on(const std::string& text) {
  return train_on<delta::DeltaOutcome, double>(
      text, delta::LIMITS, [](auto& store, auto& set, auto w, const auto& watch) {
        return delta::train_delta(store, set, w, watch);
      });
}

Trained<perceptron::PerceptronOutcome, perceptron::Weight> train_perceptron_on(
    const std::string& text) {
  return train_on<perceptron::PerceptronOutcome, perceptron::Weight>(
      text, perceptron::LIMITS, [](auto& store, auto& set, auto w, const auto& watch) {
        return perceptron::train_perceptron(store, set, w, watch);
      });
}

PseudoTerminal::PseudoTerminal() {
  if (::openpty(&screen_, &terminal_, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty");
  }
  // In the default mode a "\n" written to the terminal would arrive as "\r\n" and upset the byte
  // counts given to read_shown.
  termios raw{};
  if (::tcgetattr(terminal_, &raw) != 0) {
    throw std::runtime_error("tcgetattr");
  }
  // No translation of line ends or anything else: the bytes arrive as written.
  ::cfmakeraw(&raw);
  if (::tcsetattr(terminal_, TCSANOW, &raw) != 0) {
    throw std::runtime_error("tcsetattr");
  }
}

PseudoTerminal::~PseudoTerminal() {
  ::close(terminal_);
  ::close(screen_);
}

// The deadline is fixed once for all the reads. Asking for at most the bytes still missing leaves
// any surplus for the next call: 600 bytes are read as at most 512, then the rest. On a timeout or
// a failed read, whatever has come is returned.
std::string PseudoTerminal::read_shown(std::size_t bytes, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string text;
  while (text.size() < bytes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{screen_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      break;
    }
    char buffer[512];
    const ssize_t got = ::read(screen_, buffer, std::min(sizeof buffer, bytes - text.size()));
    if (got <= 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

void PseudoTerminal::set_width(unsigned short columns) {
  winsize size{};
  // The call replaces the whole window size, so the rows have to be given along with the columns.
  size.ws_row = 24;
  size.ws_col = columns;
  if (::ioctl(terminal_, TIOCSWINSZ, &size) != 0) {
    throw std::runtime_error("TIOCSWINSZ");
  }
}

std::string PseudoTerminal::read_for(std::chrono::milliseconds quiet) {
  // The byte count is out of reach, so only the time limit or a failed read ends the reading.
  return read_shown(SIZE_MAX, quiet);
}

}  // namespace testing_support

}  // namespace trainers
