#include "bench/bench_sets.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

#include "tests/test_sets.h"
#include "trainset/pattern_store.h"
#include "trainset/training_text.h"

namespace bench {

using trainset::LimitPolicy;
using trainset::PatternStore;
using trainset::PatternValue;

BenchSet::BenchSet(std::string title, const std::string& file_name, const std::string& text)
    : title_(std::move(title)), text_size_(text.size()) {
  folder_ = std::filesystem::temp_directory_path() /
            ("training-bench-" + file_name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder_);
  names_ = {(folder_ / (file_name + ".txt")).string(), (folder_ / (file_name + "1.dat")).string()};
  std::FILE* out = std::fopen(names_.text_name.c_str(), "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fclose(out) != 0) {
    throw std::runtime_error("cannot write " + names_.text_name);
  }
  trainset::convert_training_text(names_, set_, LimitPolicy::lenient);
  PatternStore store(LimitPolicy::lenient);
  store.open_store(names_.store_name);
  for (int k = 1; k <= set_.pattern_count; ++k) {
    store.load_pattern(k, set_);
    vectors_.insert(vectors_.end(), set_.x.begin(), set_.x.begin() + set_.n);
  }
}

BenchSet::~BenchSet() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::size_t BenchSet::store_size() const {
  return vectors_.size() * trainset::RECORD_SIZE;
}

void BenchSet::load_from_memory(int k) {
  std::memcpy(set_.x.data(), vectors_.data() + static_cast<std::size_t>(k - 1) * set_.n,
              static_cast<std::size_t>(set_.n) * sizeof(PatternValue));
}

std::string separable_text(int patterns, int inputs, int bound) {
  std::mt19937 random(255255);
  return testing_support::training_text(testing_support::random_patterns(
      random, inputs, patterns, bound, testing_support::Targets::separable));
}

}  // namespace bench
