#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>

namespace trainers::trainset {

// One value of a pattern: an input component, the bias value or a target.
using PatternValue = std::int16_t;

// Capacities of the current vector, of the weight vectors and of the target table.
inline constexpr int MAX_COMPONENTS = 255;
inline constexpr int MAX_PATTERNS = 255;

// How the front end treats input beyond the limits of the data model.
enum class LimitPolicy {
  // Every limit is checked (code 201), and a pattern whose record number
  // (k - 1) * n does not fit in 16 signed bits is refused (code 215).
  strict,
  // Only what would overrun the tables or never end is refused (code 201):
  // values keep their low 16 bits, labels may be of any length, and pattern
  // offsets are formed in full width.
  lenient,
};

// The converted training set: what the front end fills and the trainers read.
struct TrainingSet {
  int n = 0;              // components per pattern, bias included (1 ... MAX_COMPONENTS)
  int pattern_count = 0;  // 0 ... MAX_PATTERNS
  std::array<PatternValue, MAX_PATTERNS> targets{};  // targets[k - 1] belongs to pattern k
  std::array<PatternValue, MAX_COMPONENTS> x{};      // current pattern vector, x[0 ... n - 1]

  // Target of pattern k, 1 <= k <= pattern_count.
  PatternValue target(int k) const { return targets[k - 1]; }
};

// Where the epoch loops take their patterns from: `pattern(k, set)` gives
// pattern k's (1-based) set.n values where they lie, `load_pattern(k, set)`
// copies them into set.x[0 ... set.n - 1]; both throw RuntimeError.
// `all_patterns(set)` gives patterns 1 ... set.pattern_count one after
// another where they lie, when every one of them passes the checks of
// pattern(); else it is empty. The pattern store is the programs' source;
// MemoryPatterns holds the same vectors in memory.
template <typename Source>
concept PatternSource = requires(Source& source, int k, TrainingSet& set) {
  source.load_pattern(k, set);
  { source.pattern(k, set) } -> std::convertible_to<std::span<const PatternValue>>;
  { source.all_patterns(set) } -> std::convertible_to<std::span<const PatternValue>>;
};

// Calls body(k, x) for every pattern k in file order, x pointing at its
// set.n values where they lie: from all_patterns() in one sweep when it
// holds them all, else pattern by pattern, so that the first pattern that
// fails a check stops the run as pattern() does.
template <PatternSource Source, typename Body>
inline void for_each_pattern(Source& source, const TrainingSet& set, Body&& body) {
  const std::span<const PatternValue> all = source.all_patterns(set);
  if (set.pattern_count > 0 && !all.empty()) [[likely]] {
    const PatternValue* x = all.data();
    for (int k = 1; k <= set.pattern_count; ++k, x += set.n) {
      body(k, x);
    }
    return;
  }
  for (int k = 1; k <= set.pattern_count; ++k) {
    body(k, source.pattern(k, set).data());
  }
}

}  // namespace trainers::trainset
