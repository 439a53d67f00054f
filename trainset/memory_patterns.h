#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "trainset/training_set.h"

namespace trainers::trainset {

// Pattern vectors held in memory: pattern k (1-based) is
// values[(k - 1) * n ... k * n - 1], its inputs followed by the bias value,
// as in the store's records.
struct PatternMatrix {
  int n = 0;
  int count = 0;
  std::vector<PatternValue> values;

  // The n values of pattern k, 1 <= k <= count.
  std::span<const PatternValue> pattern(int k) const {
    return std::span(values).subspan(static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(n),
                                     static_cast<std::size_t>(n));
  }
};

// A PatternMatrix read like the pattern store, so that the same epoch loops
// train from either. It reads the matrix in place, which must outlive it.
class MemoryPatterns {
 public:
  // REQUIRES: matrix.values.size() == matrix.n * matrix.count.
  MemoryPatterns(const PatternMatrix& matrix, LimitPolicy policy)
      : matrix_(&matrix), policy_(policy) {}

  // Pattern k's n values. REQUIRES: 1 <= k <= count.
  std::span<const PatternValue> pattern(int k) const { return matrix_->pattern(k); }

  // Pattern k's set.n values in place, as PatternStore::pattern gives them:
  // under LimitPolicy::strict a first record number above 32767 stops with
  // code 215, and a pattern beyond the values held stops with code 100.
  std::span<const PatternValue> pattern(int k, const TrainingSet& set) const;

  // Patterns 1 ... set.pattern_count in place, as PatternStore::all_patterns.
  std::span<const PatternValue> all_patterns(const TrainingSet& set) const {
    const auto values = static_cast<std::int64_t>(set.pattern_count) * set.n;
    const std::int64_t last = static_cast<std::int64_t>(set.pattern_count - 1) * set.n;
    if (set.pattern_count < 1 || values > static_cast<std::int64_t>(matrix_->values.size()) ||
        (policy_ == LimitPolicy::strict && last > INT16_MAX)) {
      return {};
    }
    return std::span(matrix_->values).first(static_cast<std::size_t>(values));
  }

  // Copies pattern(k, set) into set.x[0 ... set.n - 1], with its checks.
  void load_pattern(int k, TrainingSet& set) const;

  // Names this source in explanations, as a file name names the store.
  static constexpr std::string_view NAME = "patterns in memory";

 private:
  const PatternMatrix* matrix_;
  LimitPolicy policy_;
};

}  // namespace trainers::trainset
