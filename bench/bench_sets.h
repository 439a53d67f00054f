#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "trainset/file_names.h"
#include "trainset/training_set.h"

namespace bench {

// A converted set for benchmarks: its text and store in a folder of their own
// (removed with the object), the TrainingSet, and every pattern vector again
// in memory.
class BenchSet {
 public:
  // Writes `text` as `file_name`.txt in a fresh folder and converts it under
  // the lenient limits. `title` names the set in benchmark names.
  BenchSet(std::string title, const std::string& file_name, const std::string& text);
  BenchSet(const BenchSet&) = delete;
  BenchSet& operator=(const BenchSet&) = delete;
  ~BenchSet();

  const std::string& title() const { return title_; }
  const trainers::trainset::FileNames& names() const { return names_; }
  std::size_t text_size() const { return text_size_; }
  std::size_t store_size() const;
  // The converted set; set().x is the current vector the learning steps read.
  trainers::trainset::TrainingSet& set() { return set_; }
  const trainers::trainset::TrainingSet& set() const { return set_; }
  // Every pattern vector: pattern k at (k - 1) * n.
  const std::vector<trainers::trainset::PatternValue>& vectors() const { return vectors_; }

  // Copies pattern k from memory into the current vector.
  void load_from_memory(int k);

 private:
  std::string title_;
  std::filesystem::path folder_;
  trainers::trainset::FileNames names_;
  std::size_t text_size_ = 0;
  trainers::trainset::TrainingSet set_;
  std::vector<trainers::trainset::PatternValue> vectors_;
};

// `patterns` patterns of n = inputs + 1 values, labels P1, P2, ..., whose
// targets a weight vector drawn from a fixed seed separates; inputs are drawn
// from -bound ... bound (trainers::testing_support::random_patterns).
std::string separable_text(int patterns, int inputs, int bound = 3);

// A set whose training runs long: `patterns` patterns whose `inputs` inputs
// of 0 and 1 lie next to a hidden hyperplane (a weight vector with
// coefficients in -300 ... 300: every net input is -1 or 1), each written
// `copies` times over and followed by `zeros` inputs of 0, which change
// nothing of how the perceptron rule learns but widen the set.
std::string small_margin_text(int patterns, int inputs, int copies, int zeros, std::uint32_t seed);

}  // namespace bench
