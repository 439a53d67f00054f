// Coverage-guided fuzzing of the separability check on whole sets of up to
// 255 patterns of 255 values, built from the fuzzer's bytes: a few bytes
// give the shape and a seed, and each further byte adds a piece of the set
// (random rows of 0/1, small or 16-bit values, chains of large ratios, rows
// a small step from an earlier one, duplicates of an earlier row with
// either target, rows the check does not count). A set of 65,025 values
// thus comes from a few dozen bytes.
//
// Invariants checked on every set:
// - a "separable" verdict's weights, in 64 bits or in decimal, separate the
//   set in exact arithmetic;
// - a conflict holds counted patterns in ascending order, and its
//   certificate (the null space of its signed patterns, one line of
//   positive multipliers) proves it irreducible: no weights separate it, and
//   without any one of its patterns the rest can be separated; the
//   verdict's multipliers are that certificate;
// - leaving out a pattern of a small conflict leaves a set the check calls
//   separable;
// - a separable set is told beyond a rule's reach only where the verdict's
//   own weights lie beyond it.
// The fuzzer's -timeout bounds the time of one input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "fuzz/invariant.h"
#include "separability/basis_weights.h"
#include "separability/conflict_certificate.h"
#include "separability/exact_witness.h"
#include "separability/separability.h"
#include "tests/test_sets.h"

namespace {

using trainers::fuzzing::check;
using trainers::trainset::PatternMatrix;
using trainers::trainset::PatternValue;

// The fuzzer's bytes, one at a time; 0 once they run out.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}
  unsigned next() { return at_ < data_.size() ? data_[at_++] : 0u; }
  bool left() const { return at_ < data_.size(); }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

// A set being built: rows of `inputs` inputs, the bias 1 appended to each.
struct SetBuilder {
  int inputs;
  int count;
  std::mt19937 random;
  PatternMatrix patterns;
  std::vector<PatternValue> targets;

  bool full() const { return patterns.count >= count; }

  void add(std::vector<int> row, int target) {
    if (full())
      return;
    row.resize(static_cast<std::size_t>(inputs), 0);
    for (const int v : row) {
      patterns.values.push_back(static_cast<PatternValue>(v));
    }
    patterns.values.push_back(1);
    targets.push_back(static_cast<PatternValue>(target));
    ++patterns.count;
  }

  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

  std::vector<int> row_of(int k) const {
    const std::span<const PatternValue> x = patterns.pattern(k);
    return std::vector<int>(x.begin(), x.begin() + inputs);
  }

  // Random rows with values from -bound ... bound (0 or 1 for bound 1),
  // their targets at random or, with `hidden`, the side of a random vector.
  void random_rows(int rows, int bound, bool hidden) {
    std::vector<int> h(static_cast<std::size_t>(inputs) + 1);
    for (int& v : h)
      v = uniform(-5, 5);
    for (int r = 0; r < rows; ++r) {
      std::vector<int> row(static_cast<std::size_t>(inputs));
      long long s = h.back();
      for (int i = 0; i < inputs; ++i) {
        row[static_cast<std::size_t>(i)] = bound == 1 ? uniform(0, 1) : uniform(-bound, bound);
        s += static_cast<long long>(h[static_cast<std::size_t>(i)]) *
             row[static_cast<std::size_t>(i)];
      }
      add(row, hidden ? (s > 0 ? 1 : 0) : uniform(0, 1));
    }
  }

  // A chain from input `start` over `links` links: the unit vector there
  // with target 1, then for each link `ratio` at input i and 1 at i + 1,
  // target 1, which makes w[i+1] > -ratio * w[i]; with `closed`, a target-0
  // row that bounds the last weight below what the links force.
  void chain(int start, int links, int ratio, bool closed) {
    start = start % inputs;
    links = std::min(links, inputs - 1 - start);
    std::vector<int> unit(static_cast<std::size_t>(inputs), 0);
    unit[static_cast<std::size_t>(start)] = 1;
    add(unit, 1);
    for (int i = start; i < start + links; ++i) {
      std::vector<int> row(static_cast<std::size_t>(inputs), 0);
      row[static_cast<std::size_t>(i)] = ratio;
      row[static_cast<std::size_t>(i) + 1] = 1;
      add(row, 1);
    }
    if (closed && links > 0) {
      std::vector<int> row(static_cast<std::size_t>(inputs), 0);
      row[static_cast<std::size_t>(start)] = ratio + 1;
      row[static_cast<std::size_t>(start + links)] = 1;
      add(row, 0);
    }
  }
};

// The set the bytes describe.
SetBuilder build_set(Bytes& bytes) {
  const int inputs = 1 + static_cast<int>(bytes.next() % 254);
  const int count = 1 + static_cast<int>(bytes.next() % 255);
  std::uint32_t seed = 0;
  for (int b = 0; b < 4; ++b)
    seed = seed << 8 | bytes.next();
  SetBuilder set{inputs, count, std::mt19937(seed), PatternMatrix{}, {}};
  set.patterns.n = inputs + 1;
  constexpr int BOUNDS[] = {1, 3, 99, 32767};
  while (!set.full()) {
    // Once the bytes run out, the rest is random rows.
    const unsigned piece = bytes.left() ? bytes.next() : 0u;
    const unsigned a = bytes.next();
    const unsigned b = bytes.next();
    switch (piece % 6) {
      case 0:
        set.random_rows(bytes.left() ? 1 + static_cast<int>(a % 32) : set.count, BOUNDS[b % 4],
                        (b & 4) != 0);
        break;
      case 1:
        set.chain(static_cast<int>(a), 1 + static_cast<int>(b % 64),
                  (b & 64) != 0 ? -32767 : -2 - static_cast<int>(a % 1000), (b & 128) != 0);
        break;
      case 2:
        if (set.patterns.count > 0) {
          std::vector<int> row = set.row_of(1 + static_cast<int>(a) % set.patterns.count);
          for (int step = 0; step < 1 + static_cast<int>(b % 4); ++step) {
            int& v = row[static_cast<std::size_t>(set.uniform(0, inputs - 1))];
            v = std::clamp(v + set.uniform(-20, 20), -32768, 32767);
          }
          set.add(row, static_cast<int>(b >> 7));
        }
        break;
      case 3:
        if (set.patterns.count > 0) {
          const int k = 1 + static_cast<int>(a) % set.patterns.count;
          set.add(set.row_of(k), (b & 1) != 0 ? 1 - set.targets[static_cast<std::size_t>(k - 1)]
                                              : set.targets[static_cast<std::size_t>(k - 1)]);
        }
        break;
      case 4: {
        std::vector<int> row(static_cast<std::size_t>(inputs));
        for (int& v : row)
          v = set.uniform(-99, 99);
        set.add(row, (b & 1) != 0 ? 2 : -1);
        break;
      }
      default: {
        // A sparse row of large values.
        std::vector<int> row(static_cast<std::size_t>(inputs), 0);
        for (int t = 0; t < 1 + static_cast<int>(b % 3); ++t)
          row[static_cast<std::size_t>(set.uniform(0, inputs - 1))] = set.uniform(-32768, 32767);
        set.add(row, static_cast<int>(a & 1));
        break;
      }
    }
  }
  return set;
}

void check_separable(const PatternMatrix& patterns, std::span<const PatternValue> targets,
                     const trainers::separability::SeparabilityVerdict& verdict,
                     const std::string& what) {
  if (verdict.weights.empty()) {
    check(verdict.wide_weights.size() == static_cast<std::size_t>(patterns.n),
          what + ": separable without weights");
    check(trainers::separability::separates(patterns, targets, verdict.wide_weights),
          what + ": weights in decimal do not separate");
    return;
  }
  check(verdict.weights.size() == static_cast<std::size_t>(patterns.n), what + ": weight count");
  check(trainers::separability::separates(patterns, targets, verdict.weights),
        what + ": weights do not separate");
}

// True when the verdict's weights all lie within `reach`.
bool within(const trainers::separability::SeparabilityVerdict& verdict,
            trainers::separability::WeightReach reach) {
  if (!verdict.wide_weights.empty())
    return false;
  for (const std::int64_t v : verdict.weights) {
    if (trainers::separability::Int128{v < 0 ? -v : v} * reach.unit > reach.limit)
      return false;
  }
  return true;
}

// Conflicts up to this size have each of their patterns left out again.
constexpr std::size_t SMALL_CONFLICT = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes bytes(std::span(data, size));
  const SetBuilder set = build_set(bytes);
  const PatternMatrix& patterns = set.patterns;
  const std::span<const PatternValue> targets(set.targets);
  const trainers::separability::SeparabilityVerdict verdict =
      trainers::separability::decide_separability(patterns, targets);
  if (verdict.separable()) {
    check_separable(patterns, targets, verdict, "the set");
    for (const trainers::separability::WeightReach reach :
         {trainers::separability::WeightReach{1, 32768},
          trainers::separability::WeightReach{10, std::int64_t{1} << 53}}) {
      const std::optional<trainers::separability::BeyondReach> beyond =
          trainers::separability::beyond_reach(patterns, targets, verdict, reach);
      check(!beyond || !within(verdict, reach), "told beyond reach with weights within it");
    }
    return 0;
  }
  const std::vector<int>& conflict = verdict.conflict;
  check(conflict.size() >= 2, "a conflict of fewer than two patterns");
  for (std::size_t i = 0; i < conflict.size(); ++i) {
    check(conflict[i] >= 1 && conflict[i] <= patterns.count, "conflict pattern out of range");
    check(i == 0 || conflict[i - 1] < conflict[i], "conflict not ascending");
    check(trainers::separability::is_counted(targets[static_cast<std::size_t>(conflict[i] - 1)]),
          "an uncounted pattern in the conflict");
  }
  const std::optional<std::vector<std::string>> certificate =
      trainers::separability::certify_conflict(patterns, targets, conflict);
  check(certificate.has_value(), "a conflict that its certificate does not prove irreducible");
  check(verdict.multipliers.empty() || verdict.multipliers == *certificate,
        "the verdict's multipliers are not the conflict's certificate");
  if (conflict.size() <= SMALL_CONFLICT) {
    for (std::size_t left_out = 0; left_out < conflict.size(); ++left_out) {
      std::vector<int> rest = conflict;
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(left_out));
      const auto [smaller, smaller_targets] =
          trainers::testing_support::only(patterns, targets, rest);
      const std::string what = "the conflict without pattern " + std::to_string(conflict[left_out]);
      const trainers::separability::SeparabilityVerdict without =
          trainers::separability::decide_separability(smaller, smaller_targets);
      check(without.separable(), what + " is not separable");
      check_separable(smaller, smaller_targets, without, what);
    }
  }
  return 0;
}
