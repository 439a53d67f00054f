#include "training/run_sequence.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <span>
#include <string>

#include "perceptron/perceptron_rule.h"
#include "tests/test_support.h"

namespace trainers {

namespace {

using testing_support::TempDir;

// The working directory changed for a scope: the run sequence names its
// files there.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& path)
      : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  ~WorkingDirectory() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

// The perceptron rule, whose store is cut inside its last page once its
// epoch loop has ended: nothing reads the store after that, so no bus error
// can tell the cut; only the check of the length before the report can.
struct CutAfterTraining : perceptron::PerceptronRule {
  template <trainset::PatternSource Patterns>
  static Outcome train(Patterns& patterns, trainset::TrainingSet& set, std::span<Weight> w,
                       const training::EpochWatch<Weight>& watch) {
    const Outcome outcome = perceptron::PerceptronRule::train(patterns, set, w, watch);
    EXPECT_EQ(::truncate("and1.dat", 10), 0);
    return outcome;
  }
};

TEST(RunTrainer, AStoreCutAfterTheLastEpochEndsTheRunWith100AndNoReport) {
  TempDir dir;
  testing_support::write_file(dir.file("and.txt"), "A 0 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n");
  const WorkingDirectory here(dir.path());
  const int output = ::open("out", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const int diagnostics = ::open("err", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(output, 0);
  ASSERT_GE(diagnostics, 0);
  ASSERT_GE(input, 0);
  const system::Console console{input, output, diagnostics, {}};
  const auto error = testing_support::expect_runtime_error(
      100, [&] { training::run_trainer<CutAfterTraining>(console, "and"); });
  ::close(output);
  ::close(diagnostics);
  ::close(input);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->location, system::where::store_short_read);
  EXPECT_EQ(error->explanation,
            "and1.dat: shortened to 10 bytes while training read it; it held 24 bytes when "
            "training began");
  EXPECT_FALSE(testing_support::file_exists("vystup.txt"));
}

}  // namespace

}  // namespace trainers
