// Training speed through the pattern store against two loops over the same
// vectors held in memory, whole runs of the programs beside their epoch
// loops, and the speed of the conversion.
//
// Every epoch benchmark is the first epoch from zero weights, so corrections
// happen. Its group shows the epoch through the store first, then the two
// references: the programs' own learning step called for every pattern after
// the pattern is copied from memory into the current vector, and the fastest
// loop over memory (bench/best_loops.cpp). Every run benchmark trains from
// zero weights until the rule ends the run, through the store with the
// programs' own loop, against the fastest loop over memory run epoch after
// epoch to the same end and, on the sets the programs are timed on, against
// the whole run of the program itself as a user makes it (its start, the
// conversion, the check before training, training and the report): the
// ratio to that is the share of the whole run that the epoch loop takes.
// Sets are named patterns x n (n counts the bias); each is separable,
// generated from a fixed seed; "small margin" sets train for thousands of
// epochs.
//
// Run with --benchmark_enable_random_interleaving=true (the run-bench
// target does), the repetitions of every benchmark are interleaved with
// those of the others, so a measurement and its references share the
// machine's moments; the table keeps the order of registration.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_sets.h"
#include "bench/best_loops.h"
#include "bench/ratio_reporter.h"
#include "delta/delta_training.h"
#include "perceptron/perceptron_training.h"
#include "training/check_before_training.h"
#include "trainset/training_text.h"

namespace {

using bench::BenchSet;
using bench::separable_text;
using trainers::trainset::LimitPolicy;
using trainers::trainset::PatternStore;
using trainers::trainset::TrainingSet;

// 255 patterns of 255 values drawn from the whole 16-bit range: the text the
// conversion is timed on.
std::string full_range_text() {
  std::mt19937 random(423);
  std::uniform_int_distribution<int> value(INT16_MIN, INT16_MAX);
  std::string text;
  for (int k = 1; k <= 255; ++k) {
    text += 'P';
    text += std::to_string(k);
    for (int i = 0; i < 255; ++i) {
      text += ' ';
      text += std::to_string(value(random));
    }
    text += "\r\n";
  }
  return text;
}

const std::string AND_TEXT = "A 0 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n";

// What the label of an epoch through the store says about its reads.
std::string store_label(const BenchSet& b) {
  return "store of " + std::to_string(b.store_size()) + " bytes, read in place through its mapping";
}

void count_patterns(benchmark::State& state, const BenchSet& b) {
  state.counters["patterns/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * b.set().pattern_count, benchmark::Counter::kIsRate);
}

// The delta rule runs under delta_trainer's strict limits, the perceptron
// rule under perceptron_trainer's lenient ones.
struct DeltaRule {
  using Weight = double;
  static constexpr const char* name = "delta";
  static constexpr const char* program = DELTA_TRAINER;
  static constexpr const char* program_name = "delta_trainer";
  static constexpr LimitPolicy policy = LimitPolicy::strict;
  static double file_epoch(PatternStore& store, TrainingSet& set, std::span<Weight> w) {
    return trainers::delta::delta_epoch(store, set, w);
  }
  static double programs_step(int k, const TrainingSet& set, std::span<Weight> w) {
    return trainers::delta::delta_step(k, set, set.x.data(), w);
  }
  static double best_epoch(const BenchSet& b, std::span<Weight> w) {
    return bench::delta_epoch_in_memory(b.vectors(), b.set(), w);
  }
  static std::int64_t run(PatternStore& store, TrainingSet& set, std::span<Weight> w) {
    return trainers::delta::train_delta(store, set, w).epochs;
  }
  static bool ends(double epoch_error) { return epoch_error < trainers::delta::ERROR_LIMIT; }
};

struct PerceptronRule {
  using Weight = trainers::perceptron::Weight;
  static constexpr const char* name = "perceptron";
  static constexpr const char* program = PERCEPTRON_TRAINER;
  static constexpr const char* program_name = "perceptron_trainer";
  static constexpr LimitPolicy policy = LimitPolicy::lenient;
  static std::int32_t file_epoch(PatternStore& store, TrainingSet& set, std::span<Weight> w) {
    return trainers::perceptron::perceptron_epoch(store, set, w);
  }
  static std::int32_t programs_step(int k, const TrainingSet& set, std::span<Weight> w) {
    return trainers::perceptron::perceptron_step(k, set, set.x.data(), w) ? 1 : 0;
  }
  static std::int32_t best_epoch(const BenchSet& b, std::span<Weight> w) {
    return bench::perceptron_epoch_in_memory(b.vectors(), b.set(), w);
  }
  static std::int64_t run(PatternStore& store, TrainingSet& set, std::span<Weight> w) {
    return trainers::perceptron::train_perceptron(store, set, w).epochs;
  }
  static bool ends(std::int32_t corrections) { return corrections == 0; }
};

// Registers the benchmark `name` ("group/variant") with `body`, and its name
// in `order`, the table's order.
template <typename Body>
benchmark::internal::Benchmark* add(std::vector<std::string>& order, const std::string& name,
                                    Body body) {
  order.push_back(name);
  return benchmark::RegisterBenchmark(name.c_str(), std::move(body));
}

template <typename Rule>
void epoch_through_store(benchmark::State& state, BenchSet& b) {
  PatternStore store(Rule::policy);
  store.open_store(b.names().store_name);
  std::vector<typename Rule::Weight> w(static_cast<std::size_t>(b.set().n));
  for (auto _ : state) {
    std::fill(w.begin(), w.end(), 0);
    benchmark::DoNotOptimize(Rule::file_epoch(store, b.set(), w));
  }
  state.SetLabel(store_label(b));
  count_patterns(state, b);
}

template <typename Rule>
void epoch_with_programs_step(benchmark::State& state, BenchSet& b) {
  std::vector<typename Rule::Weight> w(static_cast<std::size_t>(b.set().n));
  for (auto _ : state) {
    std::fill(w.begin(), w.end(), 0);
    decltype(Rule::programs_step(1, b.set(), w)) result = 0;
    for (int k = 1; k <= b.set().pattern_count; ++k) {
      b.load_from_memory(k);
      result += Rule::programs_step(k, b.set(), w);
    }
    benchmark::DoNotOptimize(result);
  }
  count_patterns(state, b);
}

template <typename Rule>
void epoch_best_loop(benchmark::State& state, BenchSet& b) {
  // A reference counts only if it learns what the programs learn.
  std::vector<typename Rule::Weight> expected(static_cast<std::size_t>(b.set().n));
  std::vector<typename Rule::Weight> w(expected.size());
  {
    PatternStore store(Rule::policy);
    store.open_store(b.names().store_name);
    const auto file_result = Rule::file_epoch(store, b.set(), expected);
    if (Rule::best_epoch(b, w) != file_result || w != expected) {
      state.SkipWithError("the loop over memory learns something else than the programs");
      return;
    }
  }
  for (auto _ : state) {
    std::fill(w.begin(), w.end(), 0);
    benchmark::DoNotOptimize(Rule::best_epoch(b, w));
  }
  count_patterns(state, b);
}

template <typename Rule>
void register_epochs(BenchSet& b, std::vector<std::string>& groups) {
  const std::string group = std::string("epoch/") + Rule::name + " " + b.title() + "/";
  add(groups, group + "through the store",
      [&b](benchmark::State& s) { epoch_through_store<Rule>(s, b); });
  add(groups, group + "memory, programs' step",
      [&b](benchmark::State& s) { epoch_with_programs_step<Rule>(s, b); });
  add(groups, group + "memory, best loop",
      [&b](benchmark::State& s) { epoch_best_loop<Rule>(s, b); });
}

// A whole run from zero weights until the rule ends it, as the programs
// train: through the store with the programs' loop, against the fastest loop
// over memory (bench/best_loops.cpp) run epoch after epoch to the same end,
// which must learn the same weights in as many epochs.
template <typename Rule>
std::int64_t best_run(const BenchSet& b, std::span<typename Rule::Weight> w) {
  std::int64_t epochs = 0;
  do {
    ++epochs;
  } while (!Rule::ends(Rule::best_epoch(b, w)) && epochs < 100'000'000);
  return epochs;
}

template <typename Rule>
void run_through_store(benchmark::State& state, BenchSet& b) {
  PatternStore store(Rule::policy);
  store.open_store(b.names().store_name);
  std::vector<typename Rule::Weight> w(static_cast<std::size_t>(b.set().n));
  std::int64_t epochs = 0;
  for (auto _ : state) {
    std::fill(w.begin(), w.end(), 0);
    epochs = Rule::run(store, b.set(), w);
    benchmark::DoNotOptimize(epochs);
  }
  state.SetLabel(std::to_string(epochs) + " epochs, " + store_label(b));
  state.counters["epochs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(epochs),
                         benchmark::Counter::kIsRate);
}

template <typename Rule>
void run_best_loop(benchmark::State& state, BenchSet& b) {
  std::vector<typename Rule::Weight> expected(static_cast<std::size_t>(b.set().n));
  std::vector<typename Rule::Weight> w(expected.size());
  {
    PatternStore store(Rule::policy);
    store.open_store(b.names().store_name);
    const std::int64_t epochs = Rule::run(store, b.set(), expected);
    if (best_run<Rule>(b, w) != epochs || w != expected) {
      state.SkipWithError("the loop over memory learns something else than the programs");
      return;
    }
  }
  for (auto _ : state) {
    std::fill(w.begin(), w.end(), 0);
    benchmark::DoNotOptimize(best_run<Rule>(b, w));
  }
}

// A whole run of `program` as a user makes it, in a folder of its own that
// holds a copy of the set's text: the name typed on its standard input, its
// output and diagnostics thrown away. Returns its exit status, or -1 when
// it could not be run or did not exit.
int run_program(const char* program, const std::filesystem::path& folder,
                const std::string& typed) {
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) {
    return -1;
  }
  // The name fits in the pipe's buffer, so it is written before the start.
  const bool written =
      ::write(input[1], typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
  ::close(input[1]);
  const pid_t pid = written ? ::fork() : -1;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (::chdir(folder.c_str()) != 0 || null < 0 || ::dup2(input[0], 0) < 0 ||
        ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) {
      ::_exit(127);
    }
    ::execl(program, program, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// The folder of the whole runs of `Rule` on `b`, with a copy of its text.
template <typename Rule>
std::filesystem::path run_folder(const BenchSet& b) {
  const std::filesystem::path text(b.names().text_name);
  const std::filesystem::path folder = text.parent_path() / Rule::name;
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(text, folder / text.filename(),
                             std::filesystem::copy_options::overwrite_existing);
  return folder;
}

template <typename Rule>
void whole_run(benchmark::State& state, const BenchSet& b) {
  const std::filesystem::path folder = run_folder<Rule>(b);
  const std::string typed = std::filesystem::path(b.names().text_name).stem().string() + "\r\n";
  for (auto _ : state) {
    // 0 after a report, 1 for a run that never ends.
    if (const int status = run_program(Rule::program, folder, typed); status != 0 && status != 1) {
      state.SkipWithError(("the program ended with status " + std::to_string(status)).c_str());
      return;
    }
  }
}

// The parts of a whole run inside the program: its conversion of the text
// into the store, under the rule's limits, and its check before training
// on the store.
template <typename Rule>
void conversion_of_run(benchmark::State& state, const BenchSet& b) {
  const std::filesystem::path folder = run_folder<Rule>(b);
  const std::filesystem::path text(b.names().text_name);
  const trainers::trainset::FileNames names{(folder / text.filename()).string(),
                                            (folder / (text.stem().string() + "1.dat")).string()};
  TrainingSet set;
  for (auto _ : state) {
    trainers::trainset::convert_training_text(names, set, Rule::policy);
  }
}

template <typename Rule>
void check_of_run(benchmark::State& state, BenchSet& b) {
  PatternStore store(Rule::policy);
  store.open_store(b.names().store_name);
  for (auto _ : state) {
    benchmark::DoNotOptimize(trainers::training::check_before_training(store, b.set(), {}));
  }
}

template <typename Rule>
void register_run(BenchSet& b, std::vector<std::string>& groups, bool whole = false) {
  const std::string group = std::string("run/") + Rule::name + " " + b.title() + "/";
  add(groups, group + "through the store",
      [&b](benchmark::State& s) { run_through_store<Rule>(s, b); });
  add(groups, group + "memory, best loop",
      [&b](benchmark::State& s) { run_best_loop<Rule>(s, b); });
  if (whole) {
    add(groups, group + "whole run of " + Rule::program_name, [&b](benchmark::State& s) {
      whole_run<Rule>(s, b);
    })->UseRealTime();
    add(groups, group + "its conversion",
        [&b](benchmark::State& s) { conversion_of_run<Rule>(s, b); });
    add(groups, group + "its check before training", [&b](benchmark::State& s) {
      check_of_run<Rule>(s, b);
    })->UseRealTime();
  }
}

void conversion(benchmark::State& state, const BenchSet& b) {
  TrainingSet set;
  for (auto _ : state) {
    trainers::trainset::convert_training_text(b.names(), set, LimitPolicy::strict);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.text_size()));
  state.SetLabel(std::to_string(b.text_size()) + "-byte text, read twice, and its store written");
}

// The floor under the conversion: reading its text twice, as its two passes
// do, through a buffer of the scanner's size.
void reading_twice(benchmark::State& state, const BenchSet& b) {
  std::vector<char> buffer(8192);
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      std::FILE* in = std::fopen(b.names().text_name.c_str(), "rb");
      std::setvbuf(in, nullptr, _IONBF, 0);
      while (std::fread(buffer.data(), 1, buffer.size(), in) == buffer.size()) {
      }
      std::fclose(in);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.text_size()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);

  std::vector<std::unique_ptr<BenchSet>> sets;
  const auto make = [&sets](std::string title, const std::string& file_name,
                            const std::string& text) -> BenchSet& {
    sets.push_back(std::make_unique<BenchSet>(std::move(title), file_name, text));
    return *sets.back();
  };
  // delta_trainer refuses 255 x 255 (its record numbers stop at 32767);
  // 129 x 255 and 255 x 128 are the largest sets it trains.
  BenchSet& p255x255 = make("255 x 255", "p255x255", separable_text(255, 254));
  BenchSet& p129x255 = make("129 x 255", "p129x255", separable_text(129, 254));
  BenchSet& p255x128 = make("255 x 128", "p255x128", separable_text(255, 127));
  BenchSet& p255x20 = make("255 x 20", "p255x20", separable_text(255, 19));
  BenchSet& p255x20_wide =
      make("255 x 20, values -10 ... 10", "p255x20w", separable_text(255, 19, 10));
  BenchSet& and_set = make("AND", "and", AND_TEXT);
  // Sets that train long: 0 and 1 next to a hidden hyperplane, widened by
  // copies of the inputs and inputs of 0 (bench::small_margin_text).
  BenchSet& long20 =
      make("255 x 20, small margin", "long20", bench::small_margin_text(255, 19, 1, 0, 1));
  BenchSet& long127 =
      make("255 x 127, small margin", "long127", bench::small_margin_text(255, 19, 6, 12, 1));
  BenchSet& long255 =
      make("255 x 255, small margin", "long255", bench::small_margin_text(255, 19, 12, 26, 1));
  BenchSet& long129 =
      make("129 x 255, small margin", "long129", bench::small_margin_text(129, 19, 12, 26, 1));
  BenchSet& full_range = make("255 x 255", "full", full_range_text());

  // --write-sets=DIR: the sets' training texts into DIR, for the programs
  // themselves and for bench/peer_sklearn.py, instead of the benchmark.
  constexpr std::string_view WRITE_SETS = "--write-sets=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument.starts_with(WRITE_SETS)) {
      const std::filesystem::path folder(argument.substr(WRITE_SETS.size()));
      std::filesystem::create_directories(folder);
      for (const auto& b : sets) {
        const std::filesystem::path text(b->names().text_name);
        std::filesystem::copy_file(text, folder / text.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
      }
      return 0;
    }
  }

  std::vector<std::string> groups;  // in the order of registration
  register_epochs<PerceptronRule>(p255x255, groups);
  register_epochs<PerceptronRule>(p255x128, groups);
  register_epochs<PerceptronRule>(p255x20, groups);
  register_epochs<PerceptronRule>(and_set, groups);
  register_run<PerceptronRule>(p255x255, groups, true);
  register_run<PerceptronRule>(p255x20, groups);
  register_run<PerceptronRule>(p255x20_wide, groups);
  register_run<PerceptronRule>(long20, groups, true);
  register_run<PerceptronRule>(long127, groups, true);
  register_run<PerceptronRule>(long255, groups, true);
  register_epochs<DeltaRule>(p129x255, groups);
  register_epochs<DeltaRule>(p255x128, groups);
  register_epochs<DeltaRule>(p255x20, groups);
  register_epochs<DeltaRule>(and_set, groups);
  register_run<DeltaRule>(p255x20, groups, true);
  register_run<DeltaRule>(long20, groups, true);
  register_run<DeltaRule>(long127, groups, true);
  register_run<DeltaRule>(long129, groups, true);
  add(groups, "conversion 255 x 255, values of 16 bits/text to store",
      [&full_range](benchmark::State& s) { conversion(s, full_range); });
  add(groups, "conversion 255 x 255, values of 16 bits/reading the text twice",
      [&full_range](benchmark::State& s) { reading_twice(s, full_range); });

  bench::RatioReporter reporter(groups);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "\nEach group: its first line is measured, every later line is a reference,\n"
      "with ratio = first / reference.\n");
  reporter.print_ratios(stdout);
  benchmark::Shutdown();
  return 0;
}
