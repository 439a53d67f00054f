#include "trainset/progress_line.h"

#include <unistd.h>

#include "trainset/os_file.h"

namespace trainset {
namespace {

// Clears from the cursor to the end of the line.
constexpr std::string_view CLEAR_LINE = "\r\x1b[K";

// How often the clock should be read: far more often than the line is
// redrawn, far less often than a short epoch ends.
constexpr std::chrono::milliseconds CHECK_LOW{2};
constexpr std::chrono::milliseconds CHECK_HIGH{20};

}  // namespace

ProgressLine::ProgressLine(int fd, std::string program, std::string mistakes,
                           std::chrono::milliseconds delay)
    : fd_(fd),
      enabled_(::isatty(fd) == 1),
      delay_(delay),
      program_(std::move(program)),
      mistakes_(std::move(mistakes)),
      start_(Clock::now()),
      last_check_(start_),
      last_draw_(start_) {
  if (!enabled_) {
    // Off: the clock is never read, nothing is ever drawn.
    stride_ = INT64_MAX;
  }
}

void ProgressLine::check_clock(std::int64_t epochs, std::int64_t mistakes) {
  since_check_ = 0;
  const Clock::time_point now = Clock::now();
  const auto since_check = now - last_check_;
  last_check_ = now;
  if (since_check < CHECK_LOW && stride_ < (INT64_MAX / 2)) {
    stride_ *= 2;
  } else if (since_check > CHECK_HIGH && stride_ > 1) {
    stride_ /= 2;
  }
  if (now - start_ < delay_ || (shown_ && now - last_draw_ < REFRESH)) {
    return;
  }
  last_draw_ = now;
  shown_ = true;
  std::string line(CLEAR_LINE);
  line += program_ + ": epoch " + std::to_string(epochs) + ", " + std::to_string(mistakes) + " " +
          mistakes_ + " in the last epoch";
  try_write_all(fd_, line);
}

void ProgressLine::erase() {
  if (shown_) {
    try_write_all(fd_, CLEAR_LINE);
    shown_ = false;
  }
}

}  // namespace trainset
