// family_set: writes a training set of one of the kinds on which the
// separability check works hardest (tests/family_sets.h) on standard output,
// for whole runs of the trainers on them.
//
//   family_set NAME SEED SIZE...
//
//   chain INPUTS OTHERS BOUND      a chain of INPUTS - 1 links among OTHERS
//                                  random patterns of -BOUND ... BOUND
//   chain_dense LINKS INPUTS OTHERS
//                                  a chain of LINKS links on the first inputs among OTHERS
//                                  random patterns of 16-bit values on every input
//   near_rows INPUTS PATTERNS      rows each a step of -1, 0 or 1 from an earlier one
//   near_walk, near_star, near_rows_pm, near_rows_one, near_walk_one,
//   near_bounds INPUTS PATTERNS    the same from the row before, from the first row, by
//                                  -1 or 1, on one input, from a first row at the bounds
//   near_multiples INPUTS PATTERNS rows c * v plus a step
//   near_columns INPUTS PATTERNS   inputs each a step from an earlier input
//   near_pairs INPUTS PAIRS PATTERNS
//   null_signs INPUTS              INPUTS + 2 patterns, targets the null vector's signs
//   random INPUTS PATTERNS BOUND   random values and targets
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tests/family_sets.h"

int main(int argc, char** argv) {
  std::vector<int> sizes;
  std::uint32_t seed = 0;
  bool read = argc >= 3;
  try {
    if (read) {
      seed = static_cast<std::uint32_t>(std::stoul(argv[2]));
      for (int i = 3; i < argc; ++i) {
        sizes.push_back(std::stoi(argv[i]));
      }
    }
  } catch (const std::exception&) {
    read = false;
  }
  const auto set =
      read ? trainers::testing_support::family_set(argv[1], sizes, seed) : std::nullopt;
  if (!set) {
    std::cerr
        << "usage: family_set "
           "chain|chain_dense|near_rows|near_walk|near_star|near_rows_pm|near_rows_one|"
           "near_walk_one|near_bounds|near_multiples|near_columns|near_pairs|null_signs|random "
           "SEED SIZE...\n";
    return 2;
  }
  const std::string text = trainers::testing_support::training_text(*set);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
