/*
 * Makes the data that benchmarks run on: training texts generated from seeds, and an object
 * holding one text in its converted forms. The constructor writes the text, converts it, then
 * reads each pattern back through the set's current vector to build the copy in memory. Later
 * loads from memory overwrite that same vector, so a learning step sees no difference in where the
 * values came from.
 */
#include "bench/bench_sets.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "tests/test_sets.h"
#include "trainset/pattern_store.h"
#include "trainset/training_text.h"

namespace bench {

using trainers::trainset::LimitPolicy;
using trainers::trainset::PatternStore;
using trainers::trainset::PatternValue;

BenchSet::BenchSet(std::string title, const std::string& file_name, const std::string& text)
    : title_(std::move(title)), text_size_(text.size()) {
  // The process id keeps runs at the same time apart; within one process, sets alive together need
  // different file names.
  folder_ = std::filesystem::temp_directory_path() /
            ("training-bench-" + file_name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder_);
  names_ = {(folder_ / (file_name + ".txt")).string(), (folder_ / (file_name + "1.dat")).string()};
  std::FILE* out = std::fopen(names_.text_name.c_str(), "wb");
  // Closing is part of the check because buffered bytes may reach the disk only then.
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fclose(out) != 0) {
    throw std::runtime_error("cannot write " + names_.text_name);
  }
  trainers::trainset::convert_training_text(names_, set_, LimitPolicy::lenient);
  PatternStore store(LimitPolicy::lenient);
  store.open_store(names_.store_name);
  for (int k = 1; k <= set_.pattern_count; ++k) {
    store.load_pattern(k, set_);
    // Just the first n values belong to the pattern; packed without gaps, they put pattern k at (k
    // - 1) * n.
    vectors_.insert(vectors_.end(), set_.x.begin(), set_.x.begin() + set_.n);
  }
}

BenchSet::~BenchSet() {
  // With an error code remove_all reports a failure instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::size_t BenchSet::store_size() const {
  return vectors_.size() * trainers::trainset::RECORD_SIZE;
}

void BenchSet::load_from_memory(int k) {
  // k counts from 1 and is not checked against the pattern count.
  std::memcpy(set_.x.data(), vectors_.data() + static_cast<std::size_t>(k - 1) * set_.n,
              static_cast<std::size_t>(set_.n) * sizeof(PatternValue));
}

std::string separable_text(int patterns, int inputs, int bound) {
  std::mt19937 random(255255);
  return trainers::testing_support::training_text(trainers::testing_support::random_patterns(
      random, inputs, patterns, bound, trainers::testing_support::Targets::separable));
}

std::string small_margin_text(int patterns, int inputs, int copies, int zeros, std::uint32_t seed) {
  std::mt19937 random(seed);
  // Every whole number of 0 ... 600 equally likely, the same on every machine.
  const auto coefficient = [&random] {
    std::uint32_t r = random();
    // 2^32 % 601 is 128, so the top 128 draws are thrown away; keeping them would favour the
    // remainders 0 ... 127.
    while (r >= 4294967296u - 4294967296u % 601u) {
      r = random();
    }
    return static_cast<int>(r % 601u) - 300;
  };
  std::vector<int> hidden(static_cast<std::size_t>(inputs) + 1);
  for (int& c : hidden) {
    c = coefficient();
  }
  std::string text;
  std::vector<int> x(static_cast<std::size_t>(inputs));
  for (int k = 1; k <= patterns;) {
    // The last hidden weight is the bias, which has no input in the text.
    int s = hidden.back();
    for (std::size_t i = 0; i < x.size(); ++i) {
      x[i] = static_cast<int>(random() >> 31);
      s += hidden[i] * x[i];
    }
    // A rejected draw leaves k alone, so labels stay consecutive.
    if (s != 1 && s != -1) {
      continue;
    }
    text += 'P' + std::to_string(k);
    for (int copy = 0; copy < copies; ++copy) {
      for (const int v : x) {
        text += v != 0 ? " 1" : " 0";
      }
    }
    for (int z = 0; z < zeros; ++z) {
      text += " 0";
    }
    text += s > 0 ? " 1\r\n" : " 0\r\n";
    ++k;
  }
  return text;
}

}  // namespace bench
