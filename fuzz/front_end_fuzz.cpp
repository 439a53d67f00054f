// Coverage-guided fuzzing of the whole front end and a few epochs of both
// trainers. An input is a typed line, a line feed, and the training text.
//
// Invariants checked, under both limit policies:
// - the typed name has at most 8 bytes and no line end or Ctrl-Z, and both
//   derived names have their suffixes;
// - a conversion that stops does so with a run-time error of a known code;
// - a conversion that succeeds leaves a store of pattern_count * n * 2 bytes
//   in which every pattern ends with the bias value 1;
// - training stops only with a known code, and only with 215 under the
//   strict policy;
// - explanations and warnings are printable ASCII whatever the input, and a
//   conversion warns at most once of each kind;
// - the separability check stops only with 215, under the strict policy; a
//   "separable" verdict's weights separate the set in exact arithmetic; a
//   conflict holds counted patterns in ascending order, cannot be separated,
//   and leaving out any one of its patterns makes the rest separable; its
//   certificate (the null space of its signed patterns) holds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "delta/delta_training.h"
#include "fuzz/invariant.h"
#include "perceptron/perceptron_training.h"
#include "separability/basis_weights.h"
#include "separability/conflict_certificate.h"
#include "separability/exact_witness.h"
#include "tests/test_sets.h"
#include "training/check_before_training.h"
#include "trainset/dialogue.h"
#include "trainset/file_names.h"
#include "trainset/pattern_store.h"
#include "trainset/training_text.h"

namespace {

using trainers::fuzzing::broken;
using trainers::fuzzing::check;
using trainers::testing_support::only;
using trainers::trainset::LimitPolicy;

// Nothing in it can drive a terminal.
bool printable(std::string_view text) {
  for (const char c : text) {
    if (c < 32 || c > 126)
      return false;
  }
  return true;
}

const std::set<int> KNOWN_CODES = {2, 3, 4, 5, 100, 101, 106, 201, 215};

void check_error(const trainers::system::RuntimeError& error, const std::set<int>& allowed,
                 const char* stage) {
  check(KNOWN_CODES.count(error.code) == 1,
        std::string(stage) + ": unknown code " + std::to_string(error.code));
  check(allowed.count(error.code) == 1, std::string(stage) + ": unexpected code " +
                                            std::to_string(error.code) + " " + error.explanation);
  check(error.location.unit >= 1 && error.location.unit <= 5, std::string(stage) + ": location");
  check(!error.explanation.empty(), std::string(stage) + ": no explanation");
  check(printable(error.explanation), std::string(stage) + ": unescaped byte in explanation");
}

// The folder the texts and stores are written in, removed at exit.
struct FuzzFolder {
  std::filesystem::path path;
  FuzzFolder() {
    std::string pattern = std::filesystem::temp_directory_path() / "front-end-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      broken("mkdtemp");
    path = pattern;
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

std::string typed_name_of(std::string_view line) {
  int fds[2];
  if (::pipe(fds) != 0)
    broken("pipe");
  // A pipe holds far more than a typed line.
  if (::write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    broken("pipe write");
  }
  ::close(fds[1]);
  std::string name =
      trainers::trainset::read_typed_line(trainers::system::Console{fds[0], -1}).name;
  ::close(fds[0]);
  return name;
}

std::string read_whole(const std::string& path) {
  std::string content;
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    char buffer[8192];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
      content.append(buffer, got);
    std::fclose(in);
  }
  return content;
}

void train_a_little(const trainers::trainset::FileNames& names,
                    trainers::trainset::TrainingSet& set, LimitPolicy policy) {
  constexpr int EPOCHS = 8;
  try {
    trainers::trainset::PatternStore store(policy);
    store.open_store(names.store_name);
    std::vector<double> w(static_cast<std::size_t>(set.n), 0.0);
    for (int epoch = 0; epoch < EPOCHS; ++epoch) {
      if (trainers::delta::delta_epoch(store, set, w) < trainers::delta::ERROR_LIMIT)
        break;
    }
  } catch (const trainers::system::RuntimeError& error) {
    check_error(error, policy == LimitPolicy::strict ? std::set<int>{215} : std::set<int>{},
                "delta epochs");
  }
  try {
    trainers::trainset::PatternStore store(policy);
    store.open_store(names.store_name);
    std::vector<trainers::perceptron::Weight> w(static_cast<std::size_t>(set.n), 0);
    for (int epoch = 0; epoch < EPOCHS; ++epoch) {
      if (trainers::perceptron::perceptron_epoch(store, set, w) == 0)
        break;
    }
  } catch (const trainers::system::RuntimeError& error) {
    check_error(error, policy == LimitPolicy::strict ? std::set<int>{215} : std::set<int>{},
                "perceptron epochs");
  }
}

// A separable verdict's weights separate, in 64 bits or in decimal; weights
// in decimal, or none, are allowed only where separating needs components
// beyond 64 bits, which small values never need.
void check_separable(const trainers::trainset::PatternMatrix& patterns,
                     std::span<const trainers::trainset::PatternValue> targets,
                     const trainers::separability::SeparabilityVerdict& verdict,
                     const std::string& what) {
  if (verdict.weights.empty()) {
    check(verdict.wide_weights.empty() ||
              trainers::separability::separates(patterns, targets, verdict.wide_weights),
          what + ": weights in decimal do not separate");
    bool small = true;
    for (const trainers::trainset::PatternValue v : patterns.values) {
      small = small && v >= -64 && v <= 64;
    }
    check(!small || patterns.n > 4, what + ": separable without weights");
    return;
  }
  check(verdict.weights.size() == static_cast<std::size_t>(patterns.n), what + ": weight count");
  check(trainers::separability::separates(patterns, targets, verdict.weights),
        what + ": weights do not separate");
}

void check_separability(const trainers::trainset::FileNames& names,
                        trainers::trainset::TrainingSet& set, LimitPolicy policy) {
  trainers::trainset::PatternMatrix patterns;
  try {
    trainers::trainset::PatternStore store(policy);
    store.open_store(names.store_name);
    patterns = trainers::training::read_patterns(store, set);
  } catch (const trainers::system::RuntimeError& error) {
    check_error(error, policy == LimitPolicy::strict ? std::set<int>{215} : std::set<int>{},
                "reading the patterns");
    return;
  }
  const std::span<const trainers::trainset::PatternValue> targets =
      std::span(set.targets).first(static_cast<std::size_t>(set.pattern_count));
  const trainers::separability::SeparabilityVerdict verdict =
      trainers::separability::decide_separability(patterns, targets);
  if (verdict.separable()) {
    check_separable(patterns, targets, verdict, "the set");
    return;
  }
  const std::vector<int>& conflict = verdict.conflict;
  check(conflict.size() >= 2, "a conflict of fewer than two patterns");
  for (std::size_t i = 0; i < conflict.size(); ++i) {
    check(conflict[i] >= 1 && conflict[i] <= set.pattern_count, "conflict pattern out of range");
    check(i == 0 || conflict[i - 1] < conflict[i], "conflict not ascending");
    const trainers::trainset::PatternValue target =
        targets[static_cast<std::size_t>(conflict[i] - 1)];
    check(target == 0 || target == 1, "an uncounted pattern in the conflict");
  }
  const auto [part, part_targets] = only(patterns, targets, conflict);
  const trainers::separability::SeparabilityVerdict alone =
      trainers::separability::decide_separability(part, part_targets);
  check(alone.conflict.size() == conflict.size(), "the conflict alone is not its own conflict");
  // Its certificate: the one line of the signed patterns' null space, with
  // every multiplier positive, is what the verdict carries.
  const std::optional<std::vector<std::string>> certificate =
      trainers::separability::certify_conflict(patterns, targets, conflict);
  check(certificate.has_value(), "a conflict without a certificate");
  check(verdict.multipliers.empty() || verdict.multipliers == *certificate,
        "the verdict's multipliers are not the conflict's certificate");
  for (std::size_t left_out = 0; left_out < conflict.size(); ++left_out) {
    std::vector<int> rest = conflict;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(left_out));
    const auto [smaller, smaller_targets] = only(patterns, targets, rest);
    const std::string what = "the conflict without pattern " + std::to_string(conflict[left_out]);
    const trainers::separability::SeparabilityVerdict without =
        trainers::separability::decide_separability(smaller, smaller_targets);
    check(without.separable(), what + " is not separable");
    check_separable(smaller, smaller_targets, without, what);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view line =
      input.substr(0, line_end == std::string_view::npos ? 0 : line_end + 1);
  const std::string_view text = input.substr(line.size());

  const std::string typed = typed_name_of(line);
  check(typed.size() <= trainers::trainset::NAME_LIMIT, "typed name too long");
  check(typed.find_first_of(std::string("\r\n\x1a", 3)) == std::string::npos,
        "line end in typed name");
  const trainers::trainset::FileNames derived = trainers::trainset::derive_file_names(typed);
  check(derived.text_name.ends_with(".txt") && derived.text_name.size() <= 12, "text name");
  check(derived.store_name.ends_with("1.dat") && derived.store_name.size() <= 12, "store name");
  // Names that would lead out of the fuzzing folder are not run.
  if (derived.text_name.find('/') != std::string::npos) {
    return 0;
  }
  // No file can have a name with a NUL byte: conversion must find none.
  const bool unnamable = derived.text_name.find('\0') != std::string::npos;

  static const FuzzFolder fuzz_folder;
  const std::filesystem::path& folder = fuzz_folder.path;
  const trainers::trainset::FileNames names{(folder / derived.text_name).string(),
                                            (folder / derived.store_name).string()};
  if (!unnamable) {
    std::FILE* out = std::fopen(names.text_name.c_str(), "wb");
    if (out == nullptr)
      broken("cannot write the training text");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }

  for (const LimitPolicy policy : {LimitPolicy::strict, LimitPolicy::lenient}) {
    trainers::trainset::TrainingSet set;
    try {
      const std::vector<trainers::trainset::TextWarning> warnings =
          trainers::trainset::convert_training_text(names, set, policy);
      std::set<trainers::trainset::TextWarning::Kind> kinds;
      for (const trainers::trainset::TextWarning& warning : warnings) {
        check(kinds.insert(warning.kind).second, "a kind of warning told twice");
        check(printable(warning.message), "unescaped byte in a warning");
        check(policy == LimitPolicy::lenient ||
                  warning.kind != trainers::trainset::TextWarning::Kind::value_wrapped,
              "a value kept in 16 bits under the strict policy");
      }
    } catch (const trainers::system::RuntimeError& error) {
      check_error(error, unnamable ? std::set<int>{2} : std::set<int>{106, 201}, "conversion");
      continue;
    }
    check(!unnamable, "a name with a NUL byte was opened");
    check(set.n >= 1 && set.n <= trainers::trainset::MAX_COMPONENTS, "n out of range");
    check(set.pattern_count >= 0 && set.pattern_count <= trainers::trainset::MAX_PATTERNS,
          "pattern count out of range");
    const std::string store = read_whole(names.store_name);
    const std::size_t pattern_bytes = static_cast<std::size_t>(set.n) * 2;
    check(store.size() == static_cast<std::size_t>(set.pattern_count) * pattern_bytes,
          "store length");
    for (int k = 1; k <= set.pattern_count; ++k) {
      const std::size_t bias = static_cast<std::size_t>(k) * pattern_bytes - 2;
      check(store[bias] == 1 && store[bias + 1] == 0, "bias of pattern " + std::to_string(k));
    }
    check_separability(names, set, policy);
    train_a_little(names, set, policy);
  }
  if (!unnamable) {
    std::filesystem::remove(names.text_name);
    std::filesystem::remove(names.store_name);
  }
  return 0;
}
