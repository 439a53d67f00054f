// family_check: decides one set of a hard kind (tests/family_sets.h), as
// family_set writes it, with the check the trainers run, and tells on one
// line what it found, how many decisions its search made and where the time
// went; with --conflict, the conflict's pattern numbers and multipliers
// follow, to compare two builds' answers.
//
//   family_check [--conflict] NAME SEED SIZE...
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "separability/separability.h"
#include "tests/family_sets.h"
#include "tests/test_sets.h"

int main(int argc, char** argv) {
  int first = 1;
  const bool show_conflict = argc > 1 && std::string_view(argv[1]) == "--conflict";
  first += show_conflict ? 1 : 0;
  std::vector<int> sizes;
  std::uint32_t seed = 0;
  bool read = argc >= first + 2;
  try {
    if (read) {
      seed = static_cast<std::uint32_t>(std::stoul(argv[first + 1]));
      for (int i = first + 2; i < argc; ++i) {
        sizes.push_back(std::stoi(argv[i]));
      }
    }
  } catch (const std::exception&) {
    read = false;
  }
  const auto set =
      read ? trainers::testing_support::family_set(argv[first], sizes, seed) : std::nullopt;
  if (!set) {
    std::cerr << "usage: family_check [--conflict] NAME SEED SIZE...\n";
    return 2;
  }
  const trainers::testing_support::MatrixSet checked = trainers::testing_support::matrix_set(*set);
  const auto start = std::chrono::steady_clock::now();
  const trainers::separability::SeparabilityVerdict verdict =
      trainers::separability::decide_separability(checked.patterns, checked.targets);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  const trainers::separability::SolveWork& w = verdict.work;
  std::printf(
      "%s conflict %zu decisions %d float %d (%.2f s) reading %.2f s shifted %d "
      "exact_simplex %d pivots %d (%.2f s) total %.2f s\n",
      verdict.separable() ? "separable" : "inseparable", verdict.conflict.size(), w.decisions,
      w.float_solves, w.float_seconds, w.exact_reading_seconds, w.shifted_answers, w.last_resorts,
      w.exact_pivots, w.exact_simplex_seconds, seconds.count());
  if (show_conflict) {
    for (std::size_t k = 0; k < verdict.conflict.size(); ++k) {
      std::printf("%d %s\n", verdict.conflict[k],
                  k < verdict.multipliers.size() ? verdict.multipliers[k].c_str() : "-");
    }
  }
  return 0;
}
