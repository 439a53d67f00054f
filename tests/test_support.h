#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "delta/delta_training.h"
#include "perceptron/perceptron_training.h"
#include "system/runtime_error.h"
#include "tests/test_sets.h"
#include "trainset/memory_patterns.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace trainers {

namespace testing_support {

// A fresh directory, removed with everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void write_file(const std::string& path, std::string_view bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// Bytes given as a list of byte values, for comparing binary files.
std::string bytes(std::initializer_list<int> values);

// What a program did in one run.
struct RunResult {
  std::string out;  // standard output, every byte
  std::string err;  // standard error
  int status = -1;  // exit status, or 128 + signal number if killed by one
  bool timed_out = false;
  long peak_rss_kib = 0;  // the program's peak resident set (getrusage's ru_maxrss)
};

// How to run a program.
struct RunOptions {
  std::string input;                   // written to its standard input, which is then closed
  std::vector<std::string> arguments;  // after the program's name
  // When set, nothing is written to standard input until standard output
  // shows this text; then `at_text` happens, and the input is written.
  std::optional<std::string> wait_for;
  enum class Action { none, interrupt, terminate, hang_up, close_output } at_text = Action::none;
  bool wait_in_errors = false;       // wait_for is looked for in standard error instead
  std::vector<int> ignored_signals;  // ignored when the program starts, as nohup leaves SIGHUP
  // RLIMIT_FSIZE in bytes. SIGXFSZ is at its default action, as a shell
  // leaves it, so that a write beyond the limit kills a program that does
  // not ignore the signal itself.
  std::optional<rlim_t> file_size_limit;
  std::optional<rlim_t> open_files_limit;     // RLIMIT_NOFILE
  std::optional<rlim_t> address_space_limit;  // RLIMIT_AS in bytes
  std::optional<std::string> output_path;     // standard output to this file instead
  bool output_closed = false;                 // standard output closed
  bool input_closed = false;                  // standard input closed (nothing is written)
  bool error_closed = false;                  // standard error closed (`err` stays empty)
  bool unprivileged = false;                  // when run by root, run as user nobody
  bool working_directory_removed = false;  // the (empty) folder removed once the program is in it
  std::chrono::seconds timeout{30};
};

// Runs `program` with options.arguments in `dir`. Never hangs: a child still
// running after the timeout is killed and the result says so.
RunResult run_program(const std::string& program, const std::filesystem::path& dir,
                      const RunOptions& options);

// Runs `body` and expects it to throw RuntimeError with `code`; returns the
// error for further checks.
template <typename Body>
std::optional<system::RuntimeError> expect_runtime_error(int code, Body&& body) {
  try {
    body();
  } catch (const system::RuntimeError& error) {
    EXPECT_EQ(error.code, code) << error.explanation;
    return error;
  }
  ADD_FAILURE() << "expected runtime error " << code << ", nothing was thrown";
  return std::nullopt;
}

// A set of one pattern whose vector x is already loaded.
trainset::TrainingSet single_pattern(const std::vector<trainset::PatternValue>& x,
                                     trainset::PatternValue target);

// A training set held in memory: its TrainingSet (n, pattern count and
// targets) and its pattern vectors, each pattern's inputs followed by the
// bias value 1, as the conversion would store them.
struct MemorySet {
  trainset::TrainingSet set;
  trainset::PatternMatrix matrix;
  trainset::LimitPolicy policy;
  // The matrix read like the store, under `policy`.
  trainset::MemoryPatterns patterns() const { return trainset::MemoryPatterns(matrix, policy); }
};
MemorySet memory_set(const std::vector<Pattern>& patterns, trainset::LimitPolicy policy);

// Converts `text` (written as t.txt in `dir`) into t1.dat and `set`, and opens
// the store for training.
void prepare_training(const TempDir& dir, const std::string& text, trainset::LimitPolicy policy,
                      trainset::TrainingSet& set, trainset::PatternStore& store);

// A training run from zero weights: how it ended, the final weights and
// the weights after every epoch.
template <typename Outcome, typename Weight>
struct Trained {
  Outcome outcome;
  std::vector<Weight> w;
  std::vector<std::vector<Weight>> after_epoch;
};

// Converts `text` under the program's limits and trains on its store as the
// program does.
Trained<delta::DeltaOutcome, double> train_delta_on(const std::string& text);
Trained<perceptron::PerceptronOutcome, perceptron::Weight> train_perceptron_on(
    const std::string& text);

// A pseudo-terminal in raw mode: `terminal()` is the side a program writes
// to as to its terminal, `screen()` the side that sees what was written.
// Reads wait by polling with a timeout, never for a fixed time.
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int terminal() const { return terminal_; }
  int screen() const { return screen_; }
  // Makes the window `columns` wide (and 24 rows high), as a resize would.
  void set_width(unsigned short columns);

  // What the terminal shows next: reads until `bytes` bytes have come or
  // `timeout` has passed, whichever is first.
  std::string read_shown(std::size_t bytes,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Everything written within `quiet` from now: for checking that nothing is.
  std::string read_for(std::chrono::milliseconds quiet);

 private:
  int screen_ = -1;
  int terminal_ = -1;
};

}  // namespace testing_support

}  // namespace trainers
