// Both programs on a pseudo-terminal, as a user at a terminal meets them:
// the whole typed line is taken, the status line fits the window and is
// erased by Ctrl-C, and terminals that cannot move the cursor never see it.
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

#include "tests/end_to_end.h"

namespace {

using namespace end_to_end;
using Clock = std::chrono::steady_clock;

// A set the delta rule separates only after about a billion epochs: the run
// goes on far longer than any test waits.
const std::string LONG_TEXT = "A 32767 1\r\nB 32766 0\r\n";

// A program running with a pseudo-terminal as its controlling terminal and
// its standard input, output and error. The test keeps the terminal's slave
// side open too, so that what the program left unread can be counted.
class TerminalRun {
 public:
  TerminalRun(const std::string& program, const TempDir& dir, unsigned short columns,
              const char* term) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      ::setsid();
      if (::ioctl(slave_, TIOCSCTTY, 0) != 0 || ::chdir(dir.path().c_str()) != 0) {
        ::_exit(127);
      }
      ::dup2(slave_, 0);
      ::dup2(slave_, 1);
      ::dup2(slave_, 2);
      ::close_range(3, ~0u, 0);
      ::signal(SIGINT, SIG_DFL);
      if (term) {
        ::setenv("TERM", term, 1);
      } else {
        ::unsetenv("TERM");
      }
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~TerminalRun() {
    if (!status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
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
        if (::waitpid(pid_, &wait_status, WNOHANG) == pid_) {
          status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        }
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
    // What is still in the terminal after the end.
    pollfd ready{master_, POLLIN, 0};
    while (::poll(&ready, 1, 0) > 0) {
      char buffer[4096];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      shown_.append(buffer, static_cast<std::size_t>(got));
    }
    return status_;
  }

  // Bytes typed but never read by the program.
  int unread_input() const {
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
  pid_t pid_ = -1;
  std::optional<int> status_;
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
