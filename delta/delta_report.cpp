#include "delta/delta_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "training/report_sentences.h"

namespace trainers::delta {
namespace {

constexpr int MAX_DECIMALS = 11;
constexpr int MAX_SHOWN_DIGITS = 11;
constexpr int SIGNIFICANT_DIGITS = 12;

}  // namespace

std::string format_real(double value, int width, int decimals) {
  const int d = std::min(decimals, MAX_DECIMALS);

  // The magnitude as 12 significant digits D[0] ... D[11], D[0] standing at
  // the position of 10^e.
  std::array<int, SIGNIFICANT_DIGITS> digits{};
  int e = 0;
  const double magnitude = std::fabs(value);
  if (magnitude != 0.0) {
    char scientific[40];  // "d.ddddddddddde+XX"
    std::snprintf(scientific, sizeof scientific, "%.*e", SIGNIFICANT_DIGITS - 1, magnitude);
    digits[0] = scientific[0] - '0';
    for (int j = 1; j < SIGNIFICANT_DIGITS; ++j) {
      digits[j] = scientific[j + 1] - '0';
    }
    e = std::atoi(scientific + SIGNIFICANT_DIGITS + 2);
  }

  // Keep the m digits that fixed notation shows, rounding half up on the
  // first dropped one; a carry out of the first digit leaves the single
  // digit 1 one position higher.
  const int m = std::min(d + e + 1, MAX_SHOWN_DIGITS);
  std::vector<int> kept;
  if (m >= 0) {
    kept.assign(digits.begin(), digits.begin() + m);
    if (digits[m] >= 5) {
      int j = m - 1;
      while (j >= 0 && kept[j] == 9) {
        kept[j] = 0;
        --j;
      }
      if (j >= 0) {
        ++kept[j];
      } else {
        kept.assign(1, 1);
        ++e;
      }
    }
  }

  // Lay the kept digits into the positions of the integer part and the
  // decimals; every position beyond them shows 0.
  std::string text;
  if (value < 0) {
    text += '-';
  }
  std::size_t next = 0;
  auto put_digit = [&] {
    text += static_cast<char>('0' + (next < kept.size() ? kept[next] : 0));
    ++next;
  };
  if (e < 0) {
    text += '0';
  } else {
    for (int j = 0; j <= e; ++j) {
      put_digit();
    }
  }
  if (d > 0) {
    text += '.';
    const int leading_zeros = e < 0 ? std::min(-e - 1, d) : 0;
    text.append(static_cast<std::size_t>(leading_zeros), '0');
    for (int j = leading_zeros; j < d; ++j) {
      put_digit();
    }
  }
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

std::string weight_line(std::span<const double> w) {
  return training::weight_vector_line(w, [](double weight) { return format_real(weight, 10, 20); });
}

std::string delta_report_text(const DeltaOutcome& outcome, std::span<const double> w) {
  std::string text = outcome.period ? training::repeating_line(outcome.epochs, *outcome.period)
                                    : training::stable_line(outcome.epochs);
  text += weight_line(w);
  text += training::LINE_END;
  return text;
}

void report_delta(const system::Console& console, const DeltaOutcome& outcome,
                  std::span<const double> w) {
  system::write_console(console, delta_report_text(outcome, w), system::where::delta_report_write);
}

void report_refusal(const system::Console& console, std::string_view line) {
  std::string text(line);
  text += training::LINE_END;
  system::write_console(console, text, system::where::delta_refusal_write);
}

}  // namespace trainers::delta
