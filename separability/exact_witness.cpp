#include "separability/exact_witness.h"

namespace trainers::separability {
namespace {

// How much work the perceptron witness search may do, counted as n + 16
// units a step (a few milliseconds). It also keeps the 64-bit sums safe:
// after fewer than 2^22 corrections every |w[i]| stays below 2^22 * 2^15,
// so |w·x| < 255 * 2^37 * 2^15 < 2^60.
constexpr std::int64_t PERCEPTRON_WORK = std::int64_t{1} << 22;

}  // namespace

bool separates(const trainset::PatternMatrix& patterns,
               std::span<const trainset::PatternValue> targets, std::span<const std::int64_t> w) {
  for (int k = 1; k <= patterns.count; ++k) {
    const trainset::PatternValue target = targets[static_cast<std::size_t>(k - 1)];
    if (is_counted(target) && !on_its_side(exact_dot(patterns.pattern(k), w), target)) {
      return false;
    }
  }
  return true;
}

std::optional<std::vector<std::int64_t>> perceptron_witness(
    const trainset::PatternMatrix& patterns, std::span<const trainset::PatternValue> targets) {
  std::vector<std::int64_t> w(static_cast<std::size_t>(patterns.n), 0);
  const std::int64_t epoch_work = std::int64_t{patterns.count} * (patterns.n + 16);
  for (std::int64_t work = 0; work <= PERCEPTRON_WORK; work += epoch_work) {
    bool corrected = false;
    for (int k = 1; k <= patterns.count; ++k) {
      const trainset::PatternValue target = targets[static_cast<std::size_t>(k - 1)];
      if (!is_counted(target)) {
        continue;
      }
      const std::span<const trainset::PatternValue> x = patterns.pattern(k);
      std::int64_t s = 0;  // net input
      for (int i = 0; i < patterns.n; ++i) {
        s += x[i] * w[i];
      }
      if (s <= 0 && target == 1) {
        for (int i = 0; i < patterns.n; ++i) {
          w[i] += x[i];
        }
        corrected = true;
      } else if (s > 0 && target == 0) {
        for (int i = 0; i < patterns.n; ++i) {
          w[i] -= x[i];
        }
        corrected = true;
      }
    }
    if (!corrected) {
      return w;
    }
  }
  return std::nullopt;
}

}  // namespace trainers::separability
