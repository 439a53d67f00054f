#include "trainset/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

using std::chrono::milliseconds;

// Everything that is waiting to be read on `fd`.
std::string drain(int fd) {
  std::string text;
  char buffer[512];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

TEST(ProgressLine, DrawsAndErasesItselfOnATerminal) {
  int master, slave;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
  ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
  {
    trainset::ProgressLine line(slave, "delta_trainer", "errors", milliseconds(0));
    ASSERT_TRUE(line.enabled());
    line.after_epoch(5, 2);
    ::usleep(20000);
    EXPECT_EQ(drain(master), "\r\x1b[Kdelta_trainer: epoch 5, 2 errors in the last epoch");
    line.erase();
    EXPECT_EQ(drain(master), "\r\x1b[K");
    line.erase();  // nothing shown, nothing to erase
    ::usleep(20000);
    EXPECT_EQ(drain(master), "");
  }
  {
    trainset::ProgressLine line(slave, "perceptron_trainer", "corrections", milliseconds(0));
    line.after_epoch(7, 0);
  }
  ::usleep(20000);
  // A line still shown when training stops is erased.
  EXPECT_EQ(drain(master),
            "\r\x1b[Kperceptron_trainer: epoch 7, 0 corrections in the last epoch\r\x1b[K");
  ::close(slave);
  ::close(master);
}

TEST(ProgressLine, WaitsForTheDelay) {
  int master, slave;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
  trainset::ProgressLine line(slave, "p", "corrections", milliseconds(60000));
  for (int epoch = 1; epoch <= 100000; ++epoch) {
    line.after_epoch(epoch, 1);
  }
  ::usleep(20000);
  EXPECT_EQ(drain(master), "");
  ::close(slave);
  ::close(master);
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
  EXPECT_EQ(drain(fds[0]), "");
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
