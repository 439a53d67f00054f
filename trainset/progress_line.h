#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "trainset/epoch_watch.h"

namespace trainset {

// A self-overwriting status line on a terminal for training runs that take
// a while: once training has gone on for longer than DELAY, the line shows
// the epoch and the mistakes of the last epoch, redrawn every REFRESH, and it
// is erased again before anything else is written. Does nothing unless the
// descriptor is a terminal, so pipes and files never see it.
class ProgressLine {
 public:
  static constexpr std::chrono::milliseconds DELAY{1000};
  static constexpr std::chrono::milliseconds REFRESH{250};

  // `program` starts the line; `mistakes` names what the second number
  // counts ("errors", "corrections"); `delay` is how long training runs
  // before the line appears.
  ProgressLine(int fd, std::string program, std::string mistakes,
               std::chrono::milliseconds delay = DELAY);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() { erase(); }

  bool enabled() const { return enabled_; }

  // Called after every epoch. The clock is read only every so many epochs,
  // a number that adapts so that reads happen about every few milliseconds
  // however long an epoch takes.
  void after_epoch(std::int64_t epochs, std::int64_t mistakes) {
    if (++since_check_ >= stride_) {
      check_clock(epochs, mistakes);
    }
  }

  // A watch that feeds this line from a training loop; empty when disabled,
  // so a run without a terminal pays nothing for it.
  template <typename Weight>
  EpochWatch<Weight> watch() {
    if (!enabled_) {
      return {};
    }
    return [this](std::int64_t epochs, std::int64_t mistakes, std::span<const Weight>) {
      after_epoch(epochs, mistakes);
    };
  }

  // Removes the line if it is shown.
  void erase();

 private:
  using Clock = std::chrono::steady_clock;
  void check_clock(std::int64_t epochs, std::int64_t mistakes);

  int fd_;
  bool enabled_;
  std::chrono::milliseconds delay_;
  std::string program_;
  std::string mistakes_;
  Clock::time_point start_;
  Clock::time_point last_check_;
  Clock::time_point last_draw_;
  std::int64_t stride_ = 1;
  std::int64_t since_check_ = 0;
  bool shown_ = false;
};

}  // namespace trainset
