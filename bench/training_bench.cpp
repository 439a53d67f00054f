// Training speed through the pattern store against the same epochs over
// vectors held in memory, and the speed of the conversion.
//
// Sets: a separable set of 255 patterns of 255 components (254 inputs and
// the bias), generated from a fixed seed, and the AND set.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "delta/delta_training.h"
#include "perceptron/perceptron_training.h"
#include "trainset/training_text.h"

namespace {

using trainset::LimitPolicy;
using trainset::PatternStore;
using trainset::PatternValue;
using trainset::TrainingSet;

// A converted set: its text and store in a folder of their own, the
// TrainingSet, and every pattern vector again in memory.
struct BenchSet {
  std::filesystem::path folder;
  trainset::FileNames names;
  TrainingSet set;
  std::vector<PatternValue> vectors;  // pattern k at (k - 1) * n

  explicit BenchSet(const std::string& name, const std::string& text) {
    folder = std::filesystem::temp_directory_path() /
             ("training-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    names = {(folder / (name + ".txt")).string(), (folder / (name + "1.dat")).string()};
    std::FILE* out = std::fopen(names.text_name.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    trainset::convert_training_text(names, set, LimitPolicy::lenient);
    PatternStore store(LimitPolicy::lenient);
    store.open_store(names.store_name);
    for (int k = 1; k <= set.pattern_count; ++k) {
      store.load_pattern(k, set);
      vectors.insert(vectors.end(), set.x.begin(), set.x.begin() + set.n);
    }
  }
  ~BenchSet() { std::filesystem::remove_all(folder); }

  // Copies pattern k from memory into the current vector.
  void load_from_memory(int k) {
    std::memcpy(set.x.data(), vectors.data() + static_cast<std::size_t>(k - 1) * set.n,
                static_cast<std::size_t>(set.n) * sizeof(PatternValue));
  }
};

std::string separable_text(int patterns, int inputs) {
  std::mt19937 random(255255);
  std::uniform_int_distribution<int> coefficient(-5, 5);
  std::uniform_int_distribution<int> input(-3, 3);
  std::vector<int> v(static_cast<std::size_t>(inputs + 1));
  for (int& c : v)
    c = coefficient(random);
  std::string text;
  for (int k = 1; k <= patterns; ++k) {
    text += 'P';
    text += std::to_string(k % 1000);
    int s = v.back();
    for (int i = 0; i < inputs; ++i) {
      const int x = input(random);
      s += x * v[static_cast<std::size_t>(i)];
      text += ' ';
      text += std::to_string(x);
    }
    text += s > 0 ? " 1\r\n" : " 0\r\n";
  }
  return text;
}

const std::string AND_TEXT = "A 0 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n";

BenchSet& wide_set() {
  static BenchSet set("wide", separable_text(255, 254));
  return set;
}

BenchSet& and_set() {
  static BenchSet set("and", AND_TEXT);
  return set;
}

BenchSet& chosen(int which) {
  return which == 0 ? wide_set() : and_set();
}

void count_patterns(benchmark::State& state, const BenchSet& b) {
  state.counters["patterns/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * b.set.pattern_count, benchmark::Counter::kIsRate);
}

// Every iteration is the first epoch from zero weights, so corrections happen.
void BM_DeltaEpochFile(benchmark::State& state) {
  BenchSet& b = chosen(static_cast<int>(state.range(0)));
  PatternStore store(LimitPolicy::lenient);
  store.open_store(b.names.store_name);
  std::vector<double> w(static_cast<std::size_t>(b.set.n));
  for (auto _ : state) {
    std::fill(w.begin(), w.end(), 0.0);
    benchmark::DoNotOptimize(delta::delta_epoch(store, b.set, w));
  }
  count_patterns(state, b);
}

void BM_DeltaEpochMemory(benchmark::State& state) {
  BenchSet& b = chosen(static_cast<int>(state.range(0)));
  std::vector<double> w(static_cast<std::size_t>(b.set.n));
  for (auto _ : state) {
    std::fill(w.begin(), w.end(), 0.0);
    double epoch_error = 0.0;
    for (int k = 1; k <= b.set.pattern_count; ++k) {
      b.load_from_memory(k);
      epoch_error += delta::delta_step(k, b.set, w);
    }
    benchmark::DoNotOptimize(epoch_error);
  }
  count_patterns(state, b);
}

void BM_PerceptronEpochFile(benchmark::State& state) {
  BenchSet& b = chosen(static_cast<int>(state.range(0)));
  PatternStore store(LimitPolicy::lenient);
  store.open_store(b.names.store_name);
  std::vector<perceptron::Weight> w(static_cast<std::size_t>(b.set.n));
  for (auto _ : state) {
    std::fill(w.begin(), w.end(), 0);
    benchmark::DoNotOptimize(perceptron::perceptron_epoch(store, b.set, w));
  }
  count_patterns(state, b);
}

void BM_PerceptronEpochMemory(benchmark::State& state) {
  BenchSet& b = chosen(static_cast<int>(state.range(0)));
  std::vector<perceptron::Weight> w(static_cast<std::size_t>(b.set.n));
  for (auto _ : state) {
    std::fill(w.begin(), w.end(), 0);
    int corrections = 0;
    for (int k = 1; k <= b.set.pattern_count; ++k) {
      b.load_from_memory(k);
      corrections += perceptron::perceptron_step(k, b.set, w) ? 1 : 0;
    }
    benchmark::DoNotOptimize(corrections);
  }
  count_patterns(state, b);
}

void BM_Conversion(benchmark::State& state) {
  BenchSet& b = wide_set();
  TrainingSet set;
  for (auto _ : state) {
    trainset::convert_training_text(b.names, set, LimitPolicy::lenient);
  }
  count_patterns(state, b);
}

// Arguments: 0 for the 255 x 255 set, 1 for AND.
BENCHMARK(BM_DeltaEpochFile)->Arg(0)->Arg(1);
BENCHMARK(BM_DeltaEpochMemory)->Arg(0)->Arg(1);
BENCHMARK(BM_PerceptronEpochFile)->Arg(0)->Arg(1);
BENCHMARK(BM_PerceptronEpochMemory)->Arg(0)->Arg(1);
BENCHMARK(BM_Conversion);

// Shows the runs as usual and keeps their times for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\nfile-based / in-memory epoch time:\n");
    for (const char* trainer : {"Delta", "Perceptron"}) {
      for (const auto& [arg, set] : {std::pair{"0", "255 x 255"}, std::pair{"1", "AND"}}) {
        const auto file = times_.find(std::string("BM_") + trainer + "EpochFile/" + arg);
        const auto memory = times_.find(std::string("BM_") + trainer + "EpochMemory/" + arg);
        if (file != times_.end() && memory != times_.end()) {
          std::printf("  %-10s %-9s %.2f\n", trainer, set, file->second / memory->second);
        }
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
