#include "trainset/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/test_support.h"

namespace {

using std::chrono::milliseconds;
using testing_support::PseudoTerminal;

// How long a check that nothing is written waits for a byte that should
// not come.
constexpr milliseconds QUIET{50};

TEST(ProgressLine, DrawsAndErasesItselfOnATerminal) {
  PseudoTerminal tty;
  {
    trainset::ProgressLine line(tty.terminal(), "delta_trainer", "errors", milliseconds(0));
    ASSERT_TRUE(line.enabled());
    line.after_epoch(5, 2);
    const std::string drawn = "\r\x1b[Kdelta_trainer: epoch 5, 2 errors in the last epoch";
    EXPECT_EQ(tty.read_shown(drawn.size()), drawn);
    line.erase();
    EXPECT_EQ(tty.read_shown(4), "\r\x1b[K");
    line.erase();  // nothing shown, nothing to erase
    EXPECT_EQ(tty.read_for(QUIET), "");
  }
  {
    trainset::ProgressLine line(tty.terminal(), "perceptron_trainer", "corrections",
                                milliseconds(0));
    line.after_epoch(7, 0);
  }
  // A line still shown when training stops is erased.
  const std::string drawn_and_erased =
      "\r\x1b[Kperceptron_trainer: epoch 7, 0 corrections in the last epoch\r\x1b[K";
  EXPECT_EQ(tty.read_shown(drawn_and_erased.size()), drawn_and_erased);
  EXPECT_EQ(tty.read_for(QUIET), "");
}

TEST(ProgressLine, WaitsForTheDelay) {
  PseudoTerminal tty;
  trainset::ProgressLine line(tty.terminal(), "p", "corrections", milliseconds(60000));
  for (int epoch = 1; epoch <= 100000; ++epoch) {
    line.after_epoch(epoch, 1);
  }
  EXPECT_EQ(tty.read_for(QUIET), "");
}

TEST(ProgressLine, IsSilentOnAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  {
    trainset::ProgressLine line(fds[1], "p", "errors", milliseconds(0));
    EXPECT_FALSE(line.enabled());
    EXPECT_FALSE(line.watch<double>());
    for (int epoch = 1; epoch <= 1000; ++epoch) {
      line.after_epoch(epoch, 1);
    }
  }
  // Everything a pipe holds is there once the writes have returned.
  char c;
  EXPECT_EQ(::read(fds[0], &c, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
