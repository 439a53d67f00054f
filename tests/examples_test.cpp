// Both programs over every bundled example, against the outputs stored in
// examples/expected, so that the examples' documentation cannot drift from
// what the programs do. After a deliberate change of output, the expected
// files are the programs' new output, checked by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/end_to_end.h"

namespace trainers {

namespace {

using namespace end_to_end;

struct Example {
  std::string name;
  int status;  // of both programs
};

// Every training set in examples/, with the exit status it ends with.
const Example EXAMPLES[] = {
    {"and", 0},      {"or", 0},  {"nand", 0},   {"not", 0},
    {"majority", 0}, {"xor", 1}, {"spaced", 0}, {"letters", 0},
};

const std::filesystem::path EXAMPLES_PATH = EXAMPLES_DIR;

TEST(Examples, EveryExampleIsChecked) {
  std::set<std::string> listed;
  for (const Example& example : EXAMPLES)
    listed.insert(example.name + ".txt");
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES_PATH)) {
    if (entry.path().extension() == ".txt")
      present.insert(entry.path().filename().string());
  }
  EXPECT_EQ(present, listed);
}

TEST(Examples, BothProgramsReportWhatTheExpectedFilesSay) {
  for (const Example& example : EXAMPLES) {
    const std::string text = read_file((EXAMPLES_PATH / (example.name + ".txt")).string());
    const std::string expected = (EXAMPLES_PATH / "expected" / example.name).string();
    check_cases(DELTA_TRAINER, "",
                {{example.name.c_str(),
                  {{example.name + ".txt", text}},
                  example.name + "\n",
                  read_file(expected + ".delta_trainer"),
                  example.status,
                  {}}});
    check_cases(PERCEPTRON_TRAINER, PERCEPTRON_PROMPT,
                {{example.name.c_str(),
                  {{example.name + ".txt", text}},
                  example.name + "\n",
                  "",
                  example.status,
                  {{"vystup.txt", read_file(expected + ".vystup.txt")}}}});
  }
}

}  // namespace

}  // namespace trainers
