#pragma once

#include <cstdint>
#include <string_view>

#include "trainset/training_set.h"

namespace trainers::trainset {

// Where a pattern starts in the store, counted in records, and the bound of
// the 16-bit record numbers that the strict limits keep to. Both the pattern
// store and patterns held in memory number their records so.

// Stops with code 215 for pattern k, whose first record `record` is beyond
// the last one a 16-bit record number reaches; `source` names the store.
[[noreturn]] void raise_record_bound(std::string_view source, int k, std::int64_t record);

// The number of pattern k's first record, (k - 1) * n, for a source of n
// values a pattern. Under LimitPolicy::strict a number above 32767 stops
// with code 215 before anything is read.
inline std::int64_t first_record(int k, int n, LimitPolicy policy, std::string_view source) {
  const std::int64_t record = static_cast<std::int64_t>(k - 1) * n;
  if (policy == LimitPolicy::strict && record > INT16_MAX) {
    raise_record_bound(source, k, record);
  }
  return record;
}

}  // namespace trainers::trainset
