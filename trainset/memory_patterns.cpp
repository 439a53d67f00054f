/*
 * Checks each request for a pattern against the values actually held before it hands out a view
 * into the matrix; load_pattern copies through that same checked view.
 */
#include "trainset/memory_patterns.h"

#include <algorithm>
#include <string>

#include "system/runtime_error.h"
#include "trainset/record_bound.h"

namespace trainers::trainset {

std::span<const PatternValue> MemoryPatterns::pattern(int k, const TrainingSet& set) const {
  const std::int64_t record = first_record(k, set.n, policy_, NAME);
  const auto held = static_cast<std::int64_t>(matrix_->values.size());
  // With n = 3 and 6 values held, pattern 2 ends at 3 + 3 = 6 and passes, while pattern 3 needs 9.
  // A k of 0 gives record -3, which the sum alone would let through.
  if (k < 1 || record + set.n > held) {
    throw system::RuntimeError{system::DISK_READ_ERROR, system::where::store_short_read,
                               std::string(NAME) + ": pattern " + std::to_string(k) + " needs " +
                                   std::to_string(set.n) + " values from record " +
                                   std::to_string(record) + ", only " + std::to_string(held) +
                                   " are held"};
  }
  return std::span(matrix_->values)
      .subspan(static_cast<std::size_t>(record), static_cast<std::size_t>(set.n));
}

void MemoryPatterns::load_pattern(int k, TrainingSet& set) const {
  const std::span<const PatternValue> values = pattern(k, set);
  std::copy(values.begin(), values.end(), set.x.begin());
}

}  // namespace trainers::trainset
