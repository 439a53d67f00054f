#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "training/epoch_watch.h"

namespace trainers::training {

// A self-overwriting status line on a terminal for training runs that take
// a while: once training has gone on for longer than DELAY, the line shows
// the epoch, the mistakes of the last epoch and the time elapsed (less the
// time the process spent stopped by Ctrl-Z), redrawn
// every REFRESH and fitted to the terminal's width, and it is erased again
// before anything else is written and by a keyboard interrupt, a termination,
// a hang-up or a stop (Ctrl-Z); after a stop it is drawn again once the run
// goes on in the foreground. Does nothing unless the descriptor is a terminal
// that can move its cursor, so pipes, files and dumb terminals never see it,
// and draws nothing while the process is a background job of that terminal.
class ProgressLine {
 public:
  static constexpr std::chrono::milliseconds DELAY{1000};
  static constexpr std::chrono::milliseconds REFRESH{250};

  // True when a status line can be shown on `fd`: a terminal, of a known
  // type (`term`, the TERM of the environment) other than "dumb".
  static bool can_show(int fd, std::string_view term);

  // `program` starts the line; `mistakes` names what the second number
  // counts ("errors", "corrections"); `delay` is how long training runs
  // before the line appears.
  ProgressLine(int fd, std::string_view term, std::string program, std::string mistakes,
               std::chrono::milliseconds delay = DELAY);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() { erase(); }

  bool enabled() const { return enabled_; }

  // Tells the line that the terminal's cursor stands after text that is to
  // stay on the screen (a prompt without a line end): its first drawing
  // starts on a new line below that text, and erasing it leaves the cursor
  // at the start of that new line.
  void follow_open_line() { open_line_ = true; }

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

  // Shows `status` (ASCII words, "checking the set" say) in the line with
  // the time elapsed, for work other than epochs; under the same rules as
  // after_epoch: nothing before DELAY, at most one redraw every REFRESH,
  // fitted to the terminal. Where `status` is too long for the terminal,
  // `brief` (a word or two, when given) stands in for it. Reads the clock
  // at every call.
  void show_status(std::string_view status, std::string_view brief = {});

  // Tells the line that whole lines were written on its terminal while it
  // was not shown (a warning): a prompt left open before is ended.
  void lines_written() { open_line_ = false; }

  // Adds `note` (ASCII words) to the line after the epoch's counts for the
  // rest of the run.
  void add_note(std::string note) { note_ = std::move(note); }

  // Removes the line if it is shown.
  void erase();

 private:
  using Clock = std::chrono::steady_clock;
  void check_clock(std::int64_t epochs, std::int64_t mistakes);
  // True, and the time of the last drawing set to `now`, when the line is
  // to be drawn now.
  bool due(Clock::time_point now);
  std::string elapsed_since_start(Clock::time_point now) const;
  // Draws the first of `variants` (longest first) that fits the terminal.
  void draw(std::initializer_list<std::string> variants);
  // Counts the line as not shown, without writing anything.
  void forget();

  int fd_;
  bool enabled_;
  std::chrono::milliseconds delay_;
  std::string program_;
  std::string mistakes_;
  std::string note_;
  Clock::time_point start_;
  std::chrono::nanoseconds stopped_before_;  // time_stopped() when the line began
  Clock::time_point last_check_;
  Clock::time_point last_draw_;
  std::int64_t stride_ = 1;
  std::int64_t since_check_ = 0;
  bool shown_ = false;
  bool open_line_ = false;      // the first drawing starts a new line
  bool in_background_ = false;  // the last look found the process a background job
};

// Time as "M:SS", or "H:MM:SS" from an hour on.
std::string elapsed_text(std::chrono::seconds elapsed);

// What separates the fields of a status line ("epoch 5", "2 errors", "0:03").
inline constexpr std::string_view FIELD_SEPARATOR = ", ";

// The first of `variants` shorter than `columns`, or else as many of the
// last one's fields, from the left, as are: a line that leaves the
// terminal's last column free never wraps, and no field (no number) is ever
// cut. Empty when not even the first field fits. Variants are ASCII, one
// column a byte, their fields joined by FIELD_SEPARATOR.
std::string fit_to_width(std::initializer_list<std::string> variants, int columns);

}  // namespace trainers::training
