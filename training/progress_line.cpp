#include "training/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "system/os_file.h"
#include "system/signals.h"

namespace trainers::training {
namespace {

// Clears from the cursor to the end of the line.

// How often the clock should be read: far more often than the line is
// redrawn, far less often than a short epoch ends.
constexpr std::chrono::milliseconds CHECK_LOW{2};
constexpr std::chrono::milliseconds CHECK_HIGH{20};

// Assumed when the terminal does not tell its width.
constexpr int DEFAULT_COLUMNS = 80;

// The terminal's width now; read at every redraw, so a resized window is
// followed within REFRESH.
int terminal_columns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return DEFAULT_COLUMNS;
}

// False when the process is a background job of the terminal `fd`, whose
// screen then belongs to the shell or to another job; true as well when
// `fd` is no controlling terminal of the process and it cannot be told.
bool in_foreground(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground < 0 || foreground == ::getpgrp();
}

}  // namespace

std::string elapsed_text(std::chrono::seconds elapsed) {
  const long long total = elapsed.count();
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

std::string fit_to_width(std::initializer_list<std::string> variants, int columns) {
  const auto room = static_cast<std::size_t>(columns > 1 ? columns - 1 : 0);
  for (const std::string& variant : variants) {
    if (variant.size() <= room) {
      return variant;
    }
  }
  if (variants.size() == 0) {
    return {};
  }
  // Whole fields of the shortest variant, from the left: a number is shown
  // whole or not at all.
  std::string_view fitted = std::data(variants)[variants.size() - 1];
  while (fitted.size() > room) {
    const std::size_t last_field = fitted.rfind(FIELD_SEPARATOR);
    fitted =
        last_field == std::string_view::npos ? std::string_view() : fitted.substr(0, last_field);
  }
  return std::string(fitted);
}

bool ProgressLine::can_show(int fd, std::string_view term) {
  return !term.empty() && term != "dumb" && ::isatty(fd) == 1;
}

ProgressLine::ProgressLine(int fd, std::string_view term, std::string program, std::string mistakes,
                           std::chrono::milliseconds delay)
    : fd_(fd),
      enabled_(can_show(fd, term)),
      delay_(delay),
      program_(std::move(program)),
      mistakes_(std::move(mistakes)),
      start_(Clock::now()),
      stopped_before_(system::time_stopped()),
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
  if (!due(now)) {
    return;
  }
  const std::string elapsed = elapsed_since_start(now);
  const std::string counts =
      "epoch " + std::to_string(epochs) + ", " + std::to_string(mistakes) + " " + mistakes_;
  const std::string long_form = counts + " in the last epoch, " + elapsed + " elapsed";
  if (!note_.empty()) {
    draw({program_ + ": " + long_form + "; " + note_, long_form + "; " + note_,
          counts + ", " + note_, counts + ", " + elapsed});
    return;
  }
  draw({program_ + ": " + long_form, long_form, counts + ", " + elapsed});
}

void ProgressLine::show_status(std::string_view status, std::string_view brief) {
  if (!enabled_) {
    return;
  }
  const Clock::time_point now = Clock::now();
  if (!due(now)) {
    return;
  }
  const std::string elapsed = elapsed_since_start(now);
  const std::string long_form = std::string(status) + ", " + elapsed + " elapsed";
  if (!brief.empty()) {
    draw({program_ + ": " + long_form, long_form, std::string(status) + ", " + elapsed,
          std::string(status), std::string(brief) + ", " + elapsed});
    return;
  }
  draw({program_ + ": " + long_form, long_form, std::string(status) + ", " + elapsed});
}

bool ProgressLine::due(Clock::time_point now) {
  if (now - start_ < delay_) {
    return false;
  }
  // A stop erased the line: it is drawn again at once.
  const bool erased_by_stop = shown_ && system::status_line_fd() != fd_;
  if (!erased_by_stop && (shown_ || in_background_) && now - last_draw_ < REFRESH) {
    return false;
  }
  last_draw_ = now;
  in_background_ = !in_foreground(fd_);
  if (in_background_) {
    // The shell, which has the screen now, ends its own lines.
    open_line_ = false;
    forget();
    return false;
  }
  return true;
}

std::string ProgressLine::elapsed_since_start(Clock::time_point now) const {
  // Time stopped by Ctrl-Z is no time the run took.
  const auto stopped = system::time_stopped() - stopped_before_;
  return elapsed_text(std::chrono::duration_cast<std::chrono::seconds>(now - start_ - stopped));
}

void ProgressLine::draw(std::initializer_list<std::string> variants) {
  // From here on a signal erases the line, even one that comes while it is
  // being written; told at every drawing, since a stop forgets it.
  system::erase_on_interrupt(fd_);
  shown_ = true;
  std::string line;
  if (open_line_) {
    line += '\n';
    open_line_ = false;
  }
  line += system::ERASE_LINE;
  line += fit_to_width(variants, terminal_columns(fd_));
  system::try_write_all(fd_, line);
}

void ProgressLine::erase() {
  // A line that a stop erased is gone already, and the screen of a job sent
  // to the background is not its own to write on.
  if (shown_ && system::status_line_fd() == fd_ && in_foreground(fd_)) {
    system::try_write_all(fd_, system::ERASE_LINE);
  }
  forget();
}

void ProgressLine::forget() {
  if (shown_) {
    shown_ = false;
    system::erase_on_interrupt(-1);
  }
}

}  // namespace trainers::training
