// Both programs on a pseudo-terminal, as a user at a terminal meets them:
// the whole typed line is taken, the prompt's line is ended however the name
// comes, the prompt comes back after Ctrl-Z, the status line fits the
// window, keeps an open prompt on the screen, is erased by Ctrl-C, a
// termination, a hang-up and Ctrl-Z and comes back with fg, and terminals
// that cannot move the cursor never see it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/end_to_end.h"

namespace trainers {

namespace {

using namespace end_to_end;
using Clock = std::chrono::steady_clock;

// A set the delta rule separates only after about a billion epochs: the run
// goes on far longer than any test waits.
const std::string LONG_TEXT = "A 32767 1\r\nB 32766 0\r\n";

// Starts `program` as a job of a small shell: the calling process, made the
// leader of a new session with the terminal `slave` as its controlling
// terminal, runs the program in a process group of its own in the
// foreground, its standard input `input` (the terminal when -1), its output
// and error the terminal. It reports the program's process id and then an
// 'S' whenever it stops, taking the terminal back as a shell does; an order
// 'f' on `orders` continues it in the foreground, 'b' in the background. It
// ends with the program's exit status, or 128 + the signal that ended it.
[[noreturn]] void lead_job(const std::string& program, const std::vector<std::string>& arguments,
                           const TempDir& dir, const char* term, int slave, int reports, int orders,
                           int input, int output) {
  ::setsid();
  if (::ioctl(slave, TIOCSCTTY, 0) != 0) {
    ::_exit(127);
  }
  // The terminal is handed on from the background, as shells do.
  ::signal(SIGTTOU, SIG_IGN);
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(slave, ::getpgrp());
    for (const int signal : {SIGTTOU, SIGINT, SIGTERM, SIGHUP, SIGTSTP}) {
      ::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(dir.path().c_str()) != 0) {
      ::_exit(127);
    }
    ::dup2(input >= 0 ? input : slave, 0);
    ::dup2(output >= 0 ? output : slave, 1);
    ::dup2(slave, 2);
    ::close_range(3, ~0u, 0);
    if (term) {
      ::setenv("TERM", term, 1);
    } else {
      ::unsetenv("TERM");
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::setpgid(job, job);
  ::tcsetpgrp(slave, job);
  [[maybe_unused]] ssize_t ignored = ::write(reports, &job, sizeof job);
  int status = 0;
  for (;;) {
    if (::waitpid(job, &status, WUNTRACED | WNOHANG) == job) {
      if (!WIFSTOPPED(status)) {
        break;
      }
      ::tcsetpgrp(slave, ::getpgrp());
      ignored = ::write(reports, "S", 1);
    }
    pollfd ready{orders, POLLIN, 0};
    if (::poll(&ready, 1, 5) > 0) {
      char order = 0;
      if (::read(orders, &order, 1) != 1) {
        // The test has gone.
        ::kill(job, SIGKILL);
        ::waitpid(job, &status, 0);
        break;
      }
      if (order == 'f') {
        ::tcsetpgrp(slave, job);
      }
      ::kill(-job, SIGCONT);
    }
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// A program running on a pseudo-terminal as a job of a shell (lead_job),
// with the terminal as its controlling terminal and its standard input
// (unless `piped_input` is given, which a pipe then holds), output (unless
// `output`, a descriptor, is given) and error, with `arguments` after its
// name. The test keeps the terminal's
// slave side open too, so that what the program left unread can be counted.
class TerminalRun {
 public:
  TerminalRun(const std::string& program, const TempDir& dir, unsigned short columns,
              const char* term, std::optional<std::string> piped_input = std::nullopt,
              const std::vector<std::string>& arguments = {}, int output = -1) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    int reports[2];
    int orders[2];
    int input[2] = {-1, -1};
    EXPECT_EQ(::pipe2(reports, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(orders, O_CLOEXEC), 0);
    if (piped_input) {
      EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
      EXPECT_EQ(::write(input[1], piped_input->data(), piped_input->size()),
                static_cast<ssize_t>(piped_input->size()));
      ::close(input[1]);
    }
    leader_ = ::fork();
    if (leader_ == 0) {
      lead_job(program, arguments, dir, term, slave_, reports[1], orders[0], input[0], output);
    }
    ::close(reports[1]);
    ::close(orders[0]);
    if (input[0] >= 0) {
      ::close(input[0]);
    }
    reports_ = reports[0];
    orders_ = orders[1];
    EXPECT_EQ(::read(reports_, &pid_, sizeof pid_), static_cast<ssize_t>(sizeof pid_));
  }
  ~TerminalRun() {
    if (!status_) {
      if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
      }
      ::waitpid(leader_, nullptr, 0);
    }
    ::close(master_);
    if (slave_ >= 0) {
      ::close(slave_);
    }
    ::close(reports_);
    ::close(orders_);
  }

  void type(std::string_view keys) {
    EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads what the terminal shows until `done` holds for it, within a time
  // limit; false when the limit is reached first.
  template <typename Done>
  bool read_until(Done done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = Clock::now() + limit;
    while (!done(shown_)) {
      if (Clock::now() > deadline) {
        return false;
      }
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 100) > 0) {
        char buffer[4096];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got > 0) {
          shown_.append(buffer, static_cast<std::size_t>(got));
        }
      }
      if (!status_) {
        int wait_status;
        if (::waitpid(leader_, &wait_status, WNOHANG) == leader_) {
          status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        }
      }
      pollfd report{reports_, POLLIN, 0};
      char stop;
      if (::poll(&report, 1, 0) > 0 && ::read(reports_, &stop, 1) == 1) {
        ++stops_;
      }
    }
    return true;
  }
  bool read_until_text(const std::string& text) {
    return read_until(
        [&](const std::string& shown) { return shown.find(text) != std::string::npos; });
  }
  // Waits for the program's end and everything it showed; its exit status.
  std::optional<int> finish() {
    if (!read_until([&](const std::string&) { return status_.has_value(); })) {
      return std::nullopt;
    }
    // What is still on its way through the terminal after the end: the
    // program's last writes may reach the master side only later, so it is
    // read until the terminal closes, once every descriptor of its other
    // side is closed (the programs' are, with their processes), and a read
    // ends with EIO. The input still unread is counted before.
    if (slave_ >= 0) {
      unread_at_end_ = unread_input();
      ::close(slave_);
      slave_ = -1;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      shown_.append(buffer, static_cast<std::size_t>(got));
    }
    return status_;
  }

  // Reads what the terminal shows until nothing more comes for `quiet`.
  void drain(std::chrono::milliseconds quiet) {
    pollfd ready{master_, POLLIN, 0};
    while (::poll(&ready, 1, static_cast<int>(quiet.count())) > 0) {
      char buffer[4096];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      shown_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  // Ctrl-Z: true once the program has stopped and the shell has the terminal.
  bool suspend() {
    const int before = stops_;
    type("\x1a");
    return read_until([&](const std::string&) { return stops_ > before; });
  }
  // The shell's fg and bg.
  void continue_in_foreground() { EXPECT_EQ(::write(orders_, "f", 1), 1); }
  void continue_in_background() { EXPECT_EQ(::write(orders_, "b", 1), 1); }
  void send(int signal) { EXPECT_EQ(::kill(pid_, signal), 0); }
  // True once the program has stopped more than `before` times in all.
  bool stopped_more_than(int before) {
    return read_until([&](const std::string&) { return stops_ > before; });
  }
  int stops() const { return stops_; }

  // Bytes typed but never read by the program.
  int unread_input() const {
    if (slave_ < 0) {
      return unread_at_end_;
    }
    int count = -1;
    EXPECT_EQ(::ioctl(slave_, FIONREAD, &count), 0);
    return count;
  }
  // Processor time the program has used.
  std::chrono::milliseconds cpu_time() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14)
        utime = std::stoll(field);
      if (i == 15)
        stime = std::stoll(field);
    }
    return std::chrono::milliseconds((utime + stime) * 1000 / ::sysconf(_SC_CLK_TCK));
  }
  const std::string& shown() const { return shown_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  int reports_ = -1;
  int orders_ = -1;
  pid_t leader_ = -1;
  pid_t pid_ = -1;  // the program's
  int stops_ = 0;
  std::optional<int> status_;
  int unread_at_end_ = -1;  // unread_input() when finish() closed the terminal
  std::string shown_;
};

// Everything typed on the line goes to the program, none of it to the shell
// that runs next: the first eight characters count as always.
TEST(Terminal, TheWholeTypedLineIsRead) {
  const struct {
    const char* what;
    std::string keys;
    int status;
    std::string explanation;
  } cases[] = {
      {"words after the name", "and.txt touch INJECTED\n", 0, ""},
      {"a long line", "abcdefghijk\n", 2,
       "abcdefgh.txt: No such file or directory (only the first 8 characters of the typed line "
       "count)"},
      {"an arrow key", "an\x1b[Dd\n", 2, "an\\x1b[Dd.txt: No such file or directory"},
      {"Ctrl-D ends a line without a line feed", "and\x04", 0, ""},
      {"Ctrl-D alone", "\x04", 2, ".txt: No such file or directory (no name was typed)"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    testing_support::write_file(dir.file("and.txt"), AND_TEXT);
    TerminalRun run(DELTA_TRAINER, dir, 80, "xterm");
    ASSERT_TRUE(run.read_until_text("souboru: ")) << c.what;
    run.type(c.keys);
    EXPECT_EQ(run.finish(), c.status) << c.what << "\n" << run.shown();
    EXPECT_EQ(run.unread_input(), 0) << c.what;
    EXPECT_NE(run.shown().find(c.explanation), std::string::npos) << c.what << "\n" << run.shown();
    EXPECT_FALSE(testing_support::file_exists(dir.file("INJECTED")));
  }
}

// At a terminal perceptron_trainer, which writes its refusal into
// vystup.txt, tells it in English above the proof; delta_trainer shows its
// refusal itself and adds nothing.
TEST(Terminal, ARefusalInAFileIsToldInEnglish) {
  const std::string xor_text = "A 0 0 0\r\nB 0 1 1\r\nC 1 0 1\r\nD 1 1 0\r\n";
  const std::string english =
      "perceptron_trainer: vystup.txt says: no weight vector separates patterns 1, 2, 3 and 4, so "
      "training would never end\r\nperceptron_trainer: proof: pattern 2 \"B\"";
  for (const std::string program : {PERCEPTRON_TRAINER, DELTA_TRAINER}) {
    TempDir dir;
    testing_support::write_file(dir.file("xor.txt"), xor_text);
    TerminalRun run(program, dir, 200, "xterm", std::nullopt, {"xor"});
    EXPECT_EQ(run.finish(), 1) << program;
    const bool told = run.shown().find(english) != std::string::npos;
    EXPECT_EQ(told, program == PERCEPTRON_TRAINER) << program << "\n" << run.shown();
    EXPECT_NE(run.shown().find("proof: pattern 2"), std::string::npos) << run.shown();
  }
}

// The prompt's line is ended before anything else is shown, by the echo of
// Enter or else by the program: after Ctrl-D, and before Ctrl-C ends the
// run, so that the report and the shell's prompt start on lines of their
// own. A name given as the operand shows as if it had been typed.
TEST(Terminal, ThePromptsLineIsEnded) {
  const auto shown_after_prompt = [](const std::vector<std::string>& arguments,
                                     const std::string& keys, int status) {
    TempDir dir;
    testing_support::write_file(dir.file("and.txt"), AND_TEXT);
    TerminalRun run(DELTA_TRAINER, dir, 80, "xterm", std::nullopt, arguments);
    EXPECT_TRUE(run.read_until_text("souboru: "));
    run.type(keys);
    EXPECT_EQ(run.finish(), status) << keys << "\n" << run.shown();
    return run.shown().substr(run.shown().find("souboru: ") + 9);
  };
  const std::string typed = shown_after_prompt({}, "and\n", 0);
  EXPECT_TRUE(typed.starts_with("and\r\nV 6. pruchodu")) << typed;
  EXPECT_EQ(shown_after_prompt({}, "and\x04", 0), typed) << "Ctrl-D";
  EXPECT_EQ(shown_after_prompt({"and"}, "", 0), typed) << "the operand";
  EXPECT_EQ(shown_after_prompt({}, "\x03", 255), "^C\r\n") << "Ctrl-C";
}

// Ctrl-C the moment the prompt starts to show, before the program can have
// gone on to read the line: once any of the prompt is on the screen, the
// interrupt ends its line, in every one of many runs.
TEST(Terminal, CtrlCAsThePromptIsShownEndsItsLine) {
  const TempDir dir;
  for (int run_number = 0; run_number < 200; ++run_number) {
    TerminalRun run(DELTA_TRAINER, dir, 80, "xterm");
    ASSERT_TRUE(run.read_until_text("\nZ"));
    run.type("\x03");
    ASSERT_EQ(run.finish(), 255) << run.shown();
    ASSERT_TRUE(run.shown().ends_with("\r\n")) << "run " << run_number << ": " << run.shown();
  }
}

// With standard output in a file, the line end after Ctrl-D goes to the
// terminal through standard error; the file holds the bytes of the name
// piped in.
TEST(Terminal, TheLineEndAfterCtrlDStaysOffARedirectedOutput) {
  TempDir dir;
  testing_support::write_file(dir.file("and.txt"), AND_TEXT);
  const std::string out = dir.file("out.txt");
  const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  ASSERT_GE(output, 0);
  {
    TerminalRun run(DELTA_TRAINER, dir, 80, "xterm", std::nullopt, {}, output);
    ::close(output);
    // Nothing is shown before the typing: the prompt goes to the file.
    run.type("and\x04");
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.shown(), "and\r\n");
  }
  RunOptions piped;
  piped.input = "and\r\n";
  const TempDir piped_dir;
  testing_support::write_file(piped_dir.file("and.txt"), AND_TEXT);
  EXPECT_EQ(read_file(out),
            testing_support::run_program(DELTA_TRAINER, piped_dir.path(), piped).out);
}

// Ctrl-Z at the prompt stops the program, and fg shows the prompt again.
// Continued in the background it stops again as it waits for input, as a
// read there does, without a word on the screen; fg then shows the prompt.
TEST(Terminal, ThePromptComesBackAfterCtrlZ) {
  TempDir dir;
  testing_support::write_file(dir.file("and.txt"), AND_TEXT);
  TerminalRun run(DELTA_TRAINER, dir, 80, "xterm");
  const std::string prompt = "Zadejte jmeno souboru: ";
  const auto prompts = [&](const std::string& shown) {
    int count = 0;
    for (auto at = shown.find(prompt); at != std::string::npos; at = shown.find(prompt, at + 1))
      ++count;
    return count;
  };
  ASSERT_TRUE(run.read_until_text(prompt));
  ASSERT_TRUE(run.suspend());
  run.continue_in_foreground();
  ASSERT_TRUE(run.read_until([&](const std::string& shown) { return prompts(shown) == 2; }))
      << run.shown();
  EXPECT_TRUE(run.shown().ends_with("^Z\r" + prompt)) << run.shown();

  ASSERT_TRUE(run.suspend());
  const std::size_t before_bg = run.shown().size();
  const int stops = run.stops();
  run.continue_in_background();
  ASSERT_TRUE(run.stopped_more_than(stops)) << "waits for input in the background";
  run.drain(std::chrono::milliseconds(100));
  EXPECT_EQ(run.shown().substr(before_bg), "") << "shown in the background";
  run.continue_in_foreground();
  ASSERT_TRUE(run.read_until([&](const std::string& shown) { return prompts(shown) == 3; }))
      << run.shown();

  run.type("and\n");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_NE(run.shown().find(prompt + "and\r\nV 6. pruchodu"), std::string::npos) << run.shown();
}

// The status line of a long run at 40 columns: every drawing fits the window
// (no line is left behind by wrapping), and it tells the time elapsed. Ctrl-C
// erases it before the program ends with 255.
TEST(Terminal, TheStatusLineFitsTheWindowAndCtrlCErasesIt) {
  TempDir dir;
  testing_support::write_file(dir.file("long.txt"), LONG_TEXT);
  TerminalRun run(DELTA_TRAINER, dir, 40, "xterm");
  ASSERT_TRUE(run.read_until_text("souboru: "));
  run.type("long\n");
  const std::string clear = "\r\x1b[K";
  const auto drawings = [&](const std::string& shown) {
    int count = 0;
    for (auto at = shown.find(clear); at != std::string::npos; at = shown.find(clear, at + 1))
      ++count;
    return count;
  };
  ASSERT_TRUE(run.read_until([&](const std::string& shown) { return drawings(shown) >= 3; }))
      << run.shown();
  run.type("\x03");
  EXPECT_EQ(run.finish(), 255);
  const std::string& shown = run.shown();
  const std::string lines = shown.substr(shown.find(clear));
  ASSERT_GE(lines.size(), clear.size());
  EXPECT_EQ(lines.substr(lines.size() - clear.size()), clear) << "the line stays on the screen";
  // The terminal echoes Ctrl-C as "^C" where the cursor stands.
  const std::regex drawing("epoch [0-9]+, [0-9]+ errors, [0-9]+:[0-9][0-9](\\^C)?");
  for (auto at = lines.find(clear); at + clear.size() < lines.size();) {
    const auto next = lines.find(clear, at + clear.size());
    const std::string line = lines.substr(at + clear.size(), next - at - clear.size());
    EXPECT_LT(line.size(), 40u) << line;
    EXPECT_TRUE(std::regex_match(line, drawing)) << line;
    at = next;
  }
}

const std::string CLEAR = "\r\x1b[K";

// How many times `shown` draws the status line of a delta_trainer run at 80
// columns.
int drawings(const std::string& shown) {
  const std::string drawing = CLEAR + "delta_trainer: epoch ";
  int count = 0;
  for (auto at = shown.find(drawing); at != std::string::npos; at = shown.find(drawing, at + 1))
    ++count;
  return count;
}

// Starts the long run and waits until its status line has been drawn twice.
void start_long_run(TerminalRun& run) {
  ASSERT_TRUE(run.read_until_text("souboru: "));
  run.type("long\n");
  ASSERT_TRUE(run.read_until([](const std::string& shown) { return drawings(shown) >= 2; }))
      << run.shown();
}

// A termination and a hang-up erase the status line, and the program then
// ends by the signal itself, as the shell expects.
TEST(Terminal, TerminationAndHangUpEraseTheStatusLine) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    TempDir dir;
    testing_support::write_file(dir.file("long.txt"), LONG_TEXT);
    TerminalRun run(DELTA_TRAINER, dir, 80, "xterm");
    start_long_run(run);
    run.send(signal);
    EXPECT_EQ(run.finish(), 128 + signal) << signal;
    EXPECT_TRUE(run.shown().ends_with(CLEAR)) << signal << "\n" << run.shown();
  }
}

// Ctrl-Z erases the status line before the program stops; continued in the
// foreground (fg) it draws the line again, continued in the background (bg)
// it leaves the shell's screen alone until it is brought back.
TEST(Terminal, CtrlZErasesTheStatusLineAndTheForegroundGetsItBack) {
  TempDir dir;
  testing_support::write_file(dir.file("long.txt"), LONG_TEXT);
  TerminalRun run(DELTA_TRAINER, dir, 80, "xterm");
  start_long_run(run);
  // The terminal echoes Ctrl-Z as "^Z" where the cursor stands, before or
  // after the erasing.
  const auto erased = [](const std::string& shown) {
    const std::string after = shown.substr(shown.rfind(CLEAR) + CLEAR.size());
    return after.empty() || after == "^Z";
  };
  // The run goes on by at least `cpu` of processor time.
  const auto runs_on = [&](std::chrono::milliseconds cpu) {
    const auto until = run.cpu_time() + cpu;
    return run.read_until([&](const std::string&) { return run.cpu_time() >= until; });
  };

  ASSERT_TRUE(run.suspend());
  run.drain(std::chrono::milliseconds(300));
  EXPECT_TRUE(erased(run.shown())) << run.shown();
  const int before_fg = drawings(run.shown());
  run.continue_in_foreground();
  ASSERT_TRUE(run.read_until([&](const std::string& shown) { return drawings(shown) > before_fg; }))
      << run.shown();

  ASSERT_TRUE(run.suspend());
  run.drain(std::chrono::milliseconds(300));
  EXPECT_TRUE(erased(run.shown())) << run.shown();
  const std::size_t before_bg = run.shown().size();
  run.continue_in_background();
  ASSERT_TRUE(runs_on(std::chrono::milliseconds(800)));
  EXPECT_EQ(run.shown().substr(before_bg), "") << "drawn in the background";

  const int before_back = drawings(run.shown());
  run.continue_in_foreground();
  ASSERT_TRUE(run.read_until([&](const std::string& shown) {
    return drawings(shown) > before_back;
  })) << run.shown();
  run.type("\x03");
  EXPECT_EQ(run.finish(), 255);
}

// The time elapsed on the status line leaves out the time the run spent
// stopped by Ctrl-Z: after 3 seconds stopped, it is at least 2 seconds
// behind the clock on the wall.
TEST(Terminal, TheElapsedTimeLeavesOutTimeStopped) {
  TempDir dir;
  testing_support::write_file(dir.file("long.txt"), LONG_TEXT);
  const Clock::time_point started = Clock::now();
  TerminalRun run(DELTA_TRAINER, dir, 80, "xterm");
  start_long_run(run);
  ASSERT_TRUE(run.suspend());
  run.drain(std::chrono::milliseconds(3000));
  const int before_fg = drawings(run.shown());
  run.continue_in_foreground();
  ASSERT_TRUE(run.read_until([&](const std::string& shown) { return drawings(shown) > before_fg; }))
      << run.shown();
  const auto wall = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started);
  const std::string shown = run.shown();
  const std::string last = shown.substr(shown.rfind(CLEAR + "delta_trainer: epoch "));
  std::smatch elapsed;
  ASSERT_TRUE(std::regex_search(last, elapsed, std::regex("([0-9]+):([0-9]{2}) elapsed"))) << last;
  const long long seconds = std::stoll(elapsed[1]) * 60 + std::stoll(elapsed[2]);
  EXPECT_GE(seconds, 1) << last;
  EXPECT_LE(seconds, wall.count() - 2) << last << " after " << wall.count() << " s";
  run.type("\x03");
  EXPECT_EQ(run.finish(), 255);
}

// The status line never takes the line of a prompt that no echoed Enter has
// ended (the name piped in, or typed and ended by Ctrl-D): it starts on the
// line below, so that the prompt stays on the screen. After an Enter it
// takes the empty line the Enter began.
TEST(Terminal, TheStatusLineLeavesAnOpenPromptOnTheScreen) {
  const struct {
    const char* what;
    std::optional<std::string> piped = std::nullopt;
    std::string keys = {};
    std::string before_line;  // shown between the prompt and the first drawing
  } cases[] = {
      {.what = "typed with Enter", .keys = "long\n", .before_line = "long\r\n"},
      {.what = "typed, ended by Ctrl-D", .keys = "long\x04", .before_line = "long\r\n"},
      {.what = "piped", .piped = "long\n", .before_line = "\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    testing_support::write_file(dir.file("long.txt"), LONG_TEXT);
    TerminalRun run(DELTA_TRAINER, dir, 80, "xterm", c.piped);
    ASSERT_TRUE(run.read_until_text("souboru: ")) << c.what;
    run.type(c.keys);
    ASSERT_TRUE(run.read_until([](const std::string& shown) { return drawings(shown) >= 2; }))
        << c.what << "\n"
        << run.shown();
    run.type("\x03");
    EXPECT_EQ(run.finish(), 255) << c.what;
    const std::string& shown = run.shown();
    const std::size_t prompt_end = shown.find("souboru: ") + 9;
    EXPECT_EQ(shown.substr(prompt_end, shown.find(CLEAR) - prompt_end), c.before_line)
        << c.what << "\n"
        << shown;
    EXPECT_TRUE(shown.ends_with(CLEAR)) << c.what;
  }
}

// No status line where TERM is "dumb" or unset, however long the run.
TEST(Terminal, NoStatusLineOnATerminalThatCannotMoveItsCursor) {
  for (const char* term : {"dumb", static_cast<const char*>(nullptr)}) {
    TempDir dir;
    testing_support::write_file(dir.file("long.txt"), LONG_TEXT);
    TerminalRun run(DELTA_TRAINER, dir, 80, term);
    ASSERT_TRUE(run.read_until_text("souboru: "));
    run.type("long\n");
    // Longer than the status line's delay, in processor time, so surely in
    // wall time too.
    ASSERT_TRUE(run.read_until(
        [&](const std::string&) { return run.cpu_time() > std::chrono::milliseconds(1500); }));
    run.type("\x03");
    EXPECT_EQ(run.finish(), 255);
    EXPECT_EQ(run.shown().find('\x1b'), std::string::npos) << (term ? term : "unset");
  }
}

}  // namespace

}  // namespace trainers
