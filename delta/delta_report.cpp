#include "delta/delta_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace delta {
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
  std::string line = "Vektor vah je = (";
  for (const double weight : w) {
    line += format_real(weight, 10, 20);
    line += ' ';
  }
  line += ")\r\n";
  return line;
}

namespace {

// A report: its first line, the weight line and an empty line.
void write_report(const trainset::Console& console, const std::string& first_line,
                  std::span<const double> w) {
  using trainset::where::delta_report_write;
  trainset::write_console(console, first_line + "\r\n", delta_report_write);
  trainset::write_console(console, weight_line(w), delta_report_write);
  trainset::write_console(console, "\r\n", delta_report_write);
}

}  // namespace

void report_delta(const trainset::Console& console, std::int32_t epochs,
                  std::span<const double> w) {
  write_report(console,
               "V " + std::to_string(epochs) + ". pruchodu trenovaci davkou se vahy jiz nezmenily.",
               w);
}

void report_delta_never_ends(const trainset::Console& console, std::int32_t epochs,
                             std::int32_t period, std::span<const double> w) {
  write_report(console,
               "Po " + std::to_string(epochs) +
                   ". pruchodu trenovaci davkou se vahy opakuji (perioda " +
                   std::to_string(period) + " pruchodu), trenovani by nikdy neskoncilo.",
               w);
}

void report_unreachable_target(const trainset::Console& console, int k,
                               trainset::PatternValue target) {
  using trainset::where::delta_refusal_write;
  trainset::write_console(console,
                          "Vzor " + std::to_string(k) + " ma pozadovany vystup " +
                              std::to_string(target) +
                              ", ktery neni 0 ani 1, trenovani by nikdy neskoncilo.\r\n",
                          delta_refusal_write);
  trainset::write_console(console, "\r\n", delta_refusal_write);
}

}  // namespace delta
