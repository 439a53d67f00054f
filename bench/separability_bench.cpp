// The separability check before training, on the sets whose times matter:
// AND; a separable set of 255 x 255 values, where the perceptron rule in
// memory finds the weights; 255 patterns of 30 random inputs of 0 or 1 with
// random targets, which no weights separate; the hard case, 255 patterns of
// 120 random 16-bit inputs with random targets, whose conflict has about
// 120 patterns, and the same with values of one sign (0 ... 32767, as
// counts and measurements are); near pairs of a target-1 and a target-0
// pattern among random 16-bit ones, ill-conditioned for a floating-point
// simplex; a designed conflict of 254 patterns in 254 values; and chains
// that force weights growing 32767-fold, among random patterns, where the
// floating answers are wrong on many subsets. BM_Family checks a set of each
// hard kind (tests/family_sets.h) and tells how many decisions its search
// made and where the time went. The chains are timed also with every
// decision one rational solve (BM_Baseline), the straightforward exact
// solver the check is measured against; BM_ExactSimplex decides a whole set
// by the exact simplex alone, for its pivoting rules. Every
// set is generated from a fixed seed and held in memory, as the check holds
// it. Times are wall-clock: the solver runs on a thread of its own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "bench/exact_baseline.h"
#include "separability/exact_simplex.h"
#include "separability/separability.h"
#include "tests/family_sets.h"
#include "tests/test_sets.h"

namespace {

using trainers::testing_support::Pattern;
using trainers::trainset::PatternMatrix;
using trainers::trainset::PatternValue;

// A set as the check sees it: every pattern's inputs and the bias value 1.
using CheckedSet = trainers::testing_support::MatrixSet;
using trainers::testing_support::matrix_set;

const CheckedSet& and_set() {
  static const CheckedSet set = matrix_set({{{0, 0}, 0}, {{0, 1}, 0}, {{1, 0}, 0}, {{1, 1}, 1}});
  return set;
}

const CheckedSet& separable_set() {
  static const CheckedSet set = [] {
    std::mt19937 random(255255);
    return matrix_set(trainers::testing_support::random_patterns(
        random, 254, 255, 3, trainers::testing_support::Targets::separable));
  }();
  return set;
}

const CheckedSet& zero_one_set() {
  static const CheckedSet set = [] {
    std::mt19937 random(30);
    std::vector<Pattern> patterns = trainers::testing_support::random_patterns(
        random, 30, 255, 1, trainers::testing_support::Targets::random);
    for (Pattern& p : patterns) {
      for (int& v : p.inputs) {
        v = v > 0 ? 1 : 0;
      }
    }
    return matrix_set(patterns);
  }();
  return set;
}

const CheckedSet& hard_set() {
  static const CheckedSet set = [] {
    std::mt19937 random(120);
    return matrix_set(trainers::testing_support::random_patterns(
        random, 120, 255, 32767, trainers::testing_support::Targets::random));
  }();
  return set;
}

const CheckedSet& one_signed_set() {
  static const CheckedSet set = [] {
    std::mt19937 random(2);
    return matrix_set(trainers::testing_support::one_signed_patterns(random, 120, 255));
  }();
  return set;
}

// 255 x 128 values: 40, 52 or 64 near pairs.
template <int pairs>
const CheckedSet& near_pair_set() {
  static const CheckedSet set = [] {
    std::mt19937 random(pairs);
    return matrix_set(trainers::testing_support::near_pairs(random, 127, pairs, 255));
  }();
  return set;
}

// 255 x 254 values: 127 pairs, steps of up to 1000, and one random pattern;
// the conflict is the 254 paired patterns.
const CheckedSet& designed_set() {
  static const CheckedSet set = [] {
    std::mt19937 random(254);
    return matrix_set(trainers::testing_support::near_pairs(random, 253, 127, 255, 1000));
  }();
  return set;
}

template <int inputs, int others>
const CheckedSet& chain_set() {
  static const CheckedSet set = [] {
    std::mt19937 random(inputs);
    return matrix_set(trainers::testing_support::chain_among_random(random, inputs, others));
  }();
  return set;
}

void BM_Check(benchmark::State& state, const CheckedSet& (*which)()) {
  const CheckedSet& set = which();
  trainers::separability::SeparabilityVerdict verdict;
  for (auto _ : state) {
    verdict = trainers::separability::decide_separability(set.patterns, set.targets);
    benchmark::DoNotOptimize(verdict.conflict.data());
  }
  state.counters["conflict"] = static_cast<double>(verdict.conflict.size());
  state.counters["float_solves"] = verdict.work.float_solves;
  state.counters["certificates"] = verdict.work.certificates;
  state.counters["scaled_answers"] = verdict.work.scaled_answers;
  state.counters["basis_weights"] = verdict.work.basis_weights;
  state.counters["proof_certificates"] = verdict.work.proof_certificates;
  state.counters["proof_misses"] = verdict.work.proof_misses;
  state.counters["last_resorts"] = verdict.work.last_resorts;
  state.counters["warm_starts"] = verdict.work.warm_starts;
}

// The hard kinds of set as tests/family_sets.h makes them, afresh from a
// name, sizes and a seed.
template <const char* family, int seed, int... sizes>
const CheckedSet& family_instance() {
  static const CheckedSet set = matrix_set(*trainers::testing_support::family_set(
      family, std::vector<int>{sizes...}, static_cast<std::uint32_t>(seed)));
  return set;
}

constexpr char CHAIN[] = "chain";
constexpr char NEAR_ROWS[] = "near_rows";
constexpr char NEAR_BOUNDS[] = "near_bounds";
constexpr char NEAR_COLUMNS[] = "near_columns";
constexpr char NEAR_PAIRS[] = "near_pairs";
constexpr char NULL_SIGNS[] = "null_signs";
constexpr char RANDOM[] = "random";

// One check of a family's set: how many decisions the conflict search made,
// how the filter ended, and where the time went (seconds of floating solves,
// of exact answers read from them, and of the exact simplex).
void BM_Family(benchmark::State& state, const CheckedSet& (*which)()) {
  const CheckedSet& set = which();
  trainers::separability::SeparabilityVerdict verdict;
  for (auto _ : state) {
    verdict = trainers::separability::decide_separability(set.patterns, set.targets);
    benchmark::DoNotOptimize(verdict.conflict.data());
  }
  const trainers::separability::SolveWork& work = verdict.work;
  state.counters["conflict"] = static_cast<double>(verdict.conflict.size());
  state.counters["decisions"] = work.decisions;
  state.counters["early_stop"] = work.irreducible_stops;
  state.counters["shifted"] = work.shifted_answers;
  state.counters["exact_simplex"] = work.last_resorts;
  state.counters["pivots"] = work.exact_pivots;
  state.counters["float_s"] = work.float_seconds;
  state.counters["reading_s"] = work.exact_reading_seconds;
  state.counters["simplex_s"] = work.exact_simplex_seconds;
}

void BM_Baseline(benchmark::State& state, const CheckedSet& (*which)()) {
  const CheckedSet& set = which();
  std::vector<int> conflict;
  int solves = 0;
  for (auto _ : state) {
    solves = 0;
    conflict = bench::exact_baseline_conflict(set.patterns, set.targets, solves);
    benchmark::DoNotOptimize(conflict.data());
  }
  state.counters["conflict"] = static_cast<double>(conflict.size());
  state.counters["exact_solves"] = solves;
}

// The whole set decided by the exact simplex alone, from the artificial
// basis, as when no floating answer holds: how many pivots its rules take,
// on random patterns, near pairs, chains and near rows (run-bench-all).
void BM_ExactSimplex(benchmark::State& state, const CheckedSet& (*which)()) {
  const CheckedSet& set = which();
  std::vector<int> every;
  for (int k = 1; k <= set.patterns.count; ++k) {
    every.push_back(k);
  }
  trainers::separability::ExactDecision decision;
  for (auto _ : state) {
    decision = trainers::separability::decide_exactly(set.patterns, set.targets, every);
    benchmark::DoNotOptimize(decision.proof.data());
  }
  state.counters["separable"] = decision.separable ? 1 : 0;
  state.counters["pivots"] = decision.pivots;
}

BENCHMARK_CAPTURE(BM_Check, and_4x3, and_set)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Check, separable_255x255, separable_set)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Check, zero_one_255x31, zero_one_set)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Check, hard_255x121, hard_set)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Check, one_signed_255x121, one_signed_set)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Check, near_pairs_40_255x128, near_pair_set<40>)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Check, near_pairs_52_255x128, near_pair_set<52>)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Check, near_pairs_64_255x128, near_pair_set<64>)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Check, designed_255x254, designed_set)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Check, chain_50_and_60, chain_set<50, 60>)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Check, chain_80_and_100, chain_set<80, 100>)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
// The families, one set each, at the sizes of the format: a chain of 40
// links among 100 random 16-bit patterns, of 60 and 80 links among 100 of
// -99 ... 99 (the 80-link one the slowest the benchmark runs), near rows
// (the rare sets of 110 and of a walk from the bounds whose filter reaches
// the exact simplex, and near inputs), near pairs, the null vector's signs,
// and random sets of 255 patterns.
#define FAMILY(name, ...)                                          \
  BENCHMARK_CAPTURE(BM_Family, name, family_instance<__VA_ARGS__>) \
      ->Unit(benchmark::kMillisecond)                              \
      ->Iterations(1)                                              \
      ->UseRealTime()
FAMILY(chain_40_among_100_wide, CHAIN, 1, 41, 100, 32767);
FAMILY(chain_60_among_100, CHAIN, 1, 61, 100, 99);
FAMILY(chain_80_among_100, CHAIN, 1, 81, 100, 99);
FAMILY(near_rows_255x120, NEAR_ROWS, 1, 120, 255);
FAMILY(near_rows_255x110, NEAR_ROWS, 1, 110, 255);
FAMILY(near_bounds_255x120, NEAR_BOUNDS, 1, 120, 255);
FAMILY(near_columns_255x120, NEAR_COLUMNS, 1, 120, 255);
FAMILY(near_pairs_64_255x128, NEAR_PAIRS, 1, 128, 64, 255);
FAMILY(null_signs_255x253, NULL_SIGNS, 1, 253);
FAMILY(random_255x254_wide, RANDOM, 1, 254, 255, 32767);
FAMILY(random_255x60_zero_one, RANDOM, 1, 60, 255, 1);
#undef FAMILY

#define EXACT(name, set)                        \
  BENCHMARK_CAPTURE(BM_ExactSimplex, name, set) \
      ->Unit(benchmark::kMillisecond)           \
      ->Iterations(1)                           \
      ->UseRealTime()
EXACT(hard_255x121, hard_set);
EXACT(near_pairs_64_255x128, near_pair_set<64>);
EXACT(chain_50_and_60, (chain_set<50, 60>));
EXACT(chain_80_among_100_wide, (family_instance<CHAIN, 1, 81, 100, 32767>));
EXACT(near_rows_255x110, (family_instance<NEAR_ROWS, 1, 110, 255>));
#undef EXACT

// The straightforward exact solver on a chain and on a family's set; it
// takes minutes (run by name, not in the benchmark's default run).
BENCHMARK_CAPTURE(BM_Baseline, chain_40_among_100_wide, family_instance<CHAIN, 1, 41, 100, 32767>)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Baseline, chain_50_and_60, chain_set<50, 60>)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Baseline, chain_80_and_100, chain_set<80, 100>)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
