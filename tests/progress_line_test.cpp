/*
 * Checks the one-line progress display by giving ProgressLine a pseudo-terminal or a pipe and
 * comparing the exact bytes that arrive at the other end. Epoch counts, notes and statuses go in;
 * what comes out depends on the kind of descriptor, the terminal's name, its width and a delay
 * before the first drawing. Several tests end the line's scope before reading, because its
 * destructor erases what is still shown. The fitting and the elapsed-time text are also tested
 * directly, without a terminal.
 */
#include "training/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/test_support.h"
#include "training/check_before_training.h"

namespace trainers {

namespace {

using std::chrono::milliseconds;
using testing_support::PseudoTerminal;

// How long a check that nothing is written waits for a byte that should
// not come.
constexpr milliseconds QUIET{50};

TEST(ProgressLine, DrawsAndErasesItselfOnATerminal) {
  // Declared outside the inner scopes so that the terminal outlives each line: the destructor's
  // erasing bytes can still be written and then read.
  PseudoTerminal tty;
  {
    // A delay of zero lets the first epoch draw at once, so the test need not sleep.
    training::ProgressLine line(tty.terminal(), "xterm", "delta_trainer", "errors",
                                milliseconds(0));
    ASSERT_TRUE(line.enabled());
    line.after_epoch(5, 2);
    // A carriage return and the escape sequence that clears to the end of the line come before the
    // text, so a shorter line leaves no remains of a longer one. The elapsed time reads 0:00
    // because the test reaches this point within the first second.
    const std::string drawn =
        "\r\x1b[Kdelta_trainer: epoch 5, 2 errors in the last epoch, 0:00 elapsed";
    EXPECT_EQ(tty.read_shown(drawn.size()), drawn);
    line.erase();
    // Erasing writes the same four bytes as the start of a drawing: carriage return, escape, "["
    // and "K".
    EXPECT_EQ(tty.read_shown(4), "\r\x1b[K");
    line.erase();  // nothing shown, nothing to erase
    EXPECT_EQ(tty.read_for(QUIET), "");
  }
  {
    training::ProgressLine line(tty.terminal(), "xterm", "perceptron_trainer", "corrections",
                                milliseconds(0));
    line.after_epoch(7, 0);
  }
  // A line still shown when training stops is erased.
  const std::string drawn_and_erased =
      "\r\x1b[Kperceptron_trainer: epoch 7, 0 corrections in the last epoch, 0:00 elapsed"
      "\r\x1b[K";
  EXPECT_EQ(tty.read_shown(drawn_and_erased.size()), drawn_and_erased);
  EXPECT_EQ(tty.read_for(QUIET), "");
}

TEST(ProgressLine, WaitsForTheDelay) {
  PseudoTerminal tty;
  // One minute is far longer than the loop takes, so not one of the 100000 epochs may draw. The
  // line is still alive when the terminal is read, so this checks the epochs alone and not the
  // destructor.
  training::ProgressLine line(tty.terminal(), "xterm", "p", "corrections", milliseconds(60000));
  for (int epoch = 1; epoch <= 100000; ++epoch) {
    line.after_epoch(epoch, 1);
  }
  EXPECT_EQ(tty.read_for(QUIET), "");
}

TEST(ProgressLine, IsSilentOnAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The read end must not block: with the pipe empty and its write end still open, an ordinary
  // read would wait forever instead of reporting that nothing was written.
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  {
    // The terminal name is usable and the delay is zero, so the silence can come only from the
    // descriptor not being a terminal.
    training::ProgressLine line(fds[1], "xterm", "p", "errors", milliseconds(0));
    EXPECT_FALSE(line.enabled());
    EXPECT_FALSE(line.watch<double>());
    for (int epoch = 1; epoch <= 1000; ++epoch) {
      line.after_epoch(epoch, 1);
    }
  }
  // Everything a pipe holds is there once the writes have returned.
  char c;
  // A result of -1 with EAGAIN means an empty pipe; 0 would mean that the write end had been
  // closed.
  EXPECT_EQ(::read(fds[0], &c, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(ProgressLine, FitsTheTerminalsWidth) {
  // The last column stays free. The full line has 73 characters and fits 80 columns; without the
  // program's name it has 58 and fits 60.
  const struct {
    unsigned short columns;
    const char* line;
  } cases[] = {
      {.columns = 80,
       .line = "delta_trainer: epoch 3000000000, 2 errors in the last epoch, 0:00 elapsed"},
      {.columns = 60, .line = "epoch 3000000000, 2 errors in the last epoch, 0:00 elapsed"},
      {.columns = 40, .line = "epoch 3000000000, 2 errors, 0:00"},
      // Fields are dropped whole: never "epoch 3000000000, 2".
      {.columns = 20, .line = "epoch 3000000000"},
  };
  for (const auto& c : cases) {
    PseudoTerminal tty;
    tty.set_width(c.columns);
    training::ProgressLine line(tty.terminal(), "xterm", "delta_trainer", "errors",
                                milliseconds(0));
    // The epoch number is beyond 32 bits, so a narrowing anywhere on the way to the text would
    // show.
    line.after_epoch(3000000000, 2);
    const std::string drawn = std::string("\r\x1b[K") + c.line;
    // Asks for one byte more than expected, so that surplus output makes the comparison fail
    // instead of staying unread.
    EXPECT_EQ(tty.read_shown(drawn.size() + 1, QUIET * 4), drawn) << c.columns << " columns";
  }
}

// A note, once added, stays in the line after the epoch's counts; the
// narrowest variants give it up before the counts.
TEST(ProgressLine, KeepsANoteForTheRestOfTheRun) {
  // The full line has 109 characters, so 110 columns is the narrowest window that holds it. At 60
  // columns the elapsed time gives way to the note; at 40 the note goes and the time returns.
  const struct {
    unsigned short columns;
    const char* line;
  } cases[] = {
      {.columns = 110,
       .line = "perceptron_trainer: epoch 7, 2 corrections in the last epoch, 0:00 elapsed; "
               "16-bit sums wrapped since epoch 3"},
      {.columns = 100,
       .line = "epoch 7, 2 corrections in the last epoch, 0:00 elapsed; 16-bit sums wrapped "
               "since epoch 3"},
      {.columns = 60, .line = "epoch 7, 2 corrections, 16-bit sums wrapped since epoch 3"},
      {.columns = 40, .line = "epoch 7, 2 corrections, 0:00"},
  };
  for (const auto& c : cases) {
    PseudoTerminal tty;
    tty.set_width(c.columns);
    training::ProgressLine line(tty.terminal(), "xterm", "perceptron_trainer", "corrections",
                                milliseconds(0));
    line.add_note("16-bit sums wrapped since epoch 3");
    line.after_epoch(7, 2);
    const std::string drawn = std::string("\r\x1b[K") + c.line;
    EXPECT_EQ(tty.read_shown(drawn.size() + 1, QUIET * 4), drawn) << c.columns << " columns";
  }
}

TEST(ProgressLine, ShowsAStatusFittedToTheTerminal) {
  // At 30 columns the 30 characters of "checking the set, 0:00 elapsed" are one too many, so
  // "elapsed" goes. At 9 nothing fits, yet the clearing bytes are still written, once to draw and
  // once to erase.
  const struct {
    unsigned short columns;
    const char* line;
  } cases[] = {
      {.columns = 80, .line = "delta_trainer: checking the set, 0:00 elapsed"},
      {.columns = 40, .line = "checking the set, 0:00 elapsed"},
      {.columns = 30, .line = "checking the set, 0:00"},
      {.columns = 17, .line = "checking the set"},
      {.columns = 9, .line = ""},
  };
  for (const auto& c : cases) {
    PseudoTerminal tty;
    tty.set_width(c.columns);
    {
      training::ProgressLine line(tty.terminal(), "xterm", "delta_trainer", "errors",
                                  milliseconds(0));
      line.show_status("checking the set");
      line.show_status("checking the set");  // within REFRESH: not drawn again
    }
    const std::string drawn = std::string("\r\x1b[K") + c.line + "\r\x1b[K";
    EXPECT_EQ(tty.read_shown(drawn.size() + 1, QUIET * 4), drawn) << c.columns << " columns";
  }
}

// The status of the check before training, with its brief form: in a
// window of any width where the line of an epoch shows, the check shows
// too, the shorter the window the briefer.
TEST(ProgressLine, TheCheckFitsWhereverTrainingDoes) {
  // The widths sit at the points where the text changes. The long status has 46 characters, so it
  // needs 47 columns, and 46 switches to the brief form. Eight columns is the narrowest window
  // that holds "epoch 1", seven characters and the free column.
  const struct {
    unsigned short columns;
    const char* line;
  } cases[] = {
      {.columns = 80,
       .line = "delta_trainer: checking whether the patterns can be separated, 0:00 elapsed"},
      {.columns = 54, .line = "checking whether the patterns can be separated, 0:00"},
      {.columns = 47, .line = "checking whether the patterns can be separated"},
      {.columns = 46, .line = "check, 0:00"},
      {.columns = 12, .line = "check, 0:00"},
      {.columns = 11, .line = "check"},
      {.columns = 8, .line = "check"},
  };
  for (const auto& c : cases) {
    // The line of the first epoch fits at every one of these widths.
    ASSERT_NE(training::fit_to_width({"epoch 1, 0 errors, 0:00"}, c.columns), "");
    PseudoTerminal tty;
    tty.set_width(c.columns);
    {
      training::ProgressLine line(tty.terminal(), "xterm", "delta_trainer", "errors",
                                  milliseconds(0));
      line.show_status(training::CHECKING_STATUS, training::CHECKING_BRIEF);
    }
    const std::string drawn = std::string("\r\x1b[K") + c.line + "\r\x1b[K";
    EXPECT_EQ(tty.read_shown(drawn.size() + 1, QUIET * 4), drawn) << c.columns << " columns";
  }
}

// The shortest variant loses whole fields from the right until it leaves
// the last column free; a number is never cut, so a window too narrow for
// the first field shows nothing.
TEST(ProgressLine, FittingDropsWholeFields) {
  // The long variant has 43 characters and needs 44 columns. At 43 the second variant is taken
  // whole, although the first would fit without its time: only the last variant loses fields.
  const struct {
    int columns;
    const char* fitted;
  } cases[] = {
      {.columns = 80, .fitted = "delta_trainer: epoch 810491, 3 errors, 0:12"},
      {.columns = 44, .fitted = "delta_trainer: epoch 810491, 3 errors, 0:12"},
      {.columns = 43, .fitted = "epoch 810491, 3 errors, 0:12"},
      {.columns = 29, .fitted = "epoch 810491, 3 errors, 0:12"},
      {.columns = 28, .fitted = "epoch 810491, 3 errors"},
      {.columns = 23, .fitted = "epoch 810491, 3 errors"},
      {.columns = 22, .fitted = "epoch 810491"},
      {.columns = 13, .fitted = "epoch 810491"},
      {.columns = 12, .fitted = ""},
      {.columns = 1, .fitted = ""},
      {.columns = 0, .fitted = ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(training::fit_to_width(
                  {"delta_trainer: epoch 810491, 3 errors, 0:12", "epoch 810491, 3 errors, 0:12"},
                  c.columns),
              c.fitted)
        << c.columns << " columns";
  }
  // With no variants there is nothing to shorten, and the result is empty.
  EXPECT_EQ(training::fit_to_width({}, 80), "");
}

TEST(ProgressLine, IsSilentOnATerminalThatCannotMoveItsCursor) {
  for (const char* term : {"", "dumb"}) {
    PseudoTerminal tty;
    {
      // The descriptor is a real terminal and the delay is zero, so the terminal's name alone must
      // disable the line.
      training::ProgressLine line(tty.terminal(), term, "p", "errors", milliseconds(0));
      EXPECT_FALSE(line.enabled()) << "TERM=" << term;
      line.after_epoch(1, 1);
      line.show_status("checking the set");
    }
    EXPECT_EQ(tty.read_for(QUIET), "") << "TERM=" << term;
  }
}

TEST(ProgressLine, ElapsedTime) {
  // Minutes are padded only once hours appear, and hours are not folded into days: 360061 seconds
  // is 100 hours, 1 minute and 1 second, giving 100:01:01.
  const struct {
    long long seconds;
    const char* text;
  } cases[] = {{.seconds = 0, .text = "0:00"},       {.seconds = 59, .text = "0:59"},
               {.seconds = 61, .text = "1:01"},      {.seconds = 3599, .text = "59:59"},
               {.seconds = 3600, .text = "1:00:00"}, {.seconds = 360061, .text = "100:01:01"}};
  for (const auto& c : cases) {
    EXPECT_EQ(training::elapsed_text(std::chrono::seconds(c.seconds)), c.text);
  }
}

}  // namespace

}  // namespace trainers
