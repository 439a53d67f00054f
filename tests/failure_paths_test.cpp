// Every way a run can fail, through the real programs: the run-time error
// message right after what was already written, the exit status, the
// explanation on standard error and the files left behind. Also input that
// is not what a terminal sends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/end_to_end.h"

namespace {

using namespace end_to_end;
using Action = RunOptions::Action;

RunOptions file_size_limit(rlim_t bytes) {
  RunOptions options;
  options.file_size_limit = bytes;
  return options;
}

// Standard input, output, error and the open training text take every
// descriptor there is, once the program is loaded.
RunOptions four_file_handles() {
  RunOptions options;
  options.open_files_limit = 4;
  return options;
}

RunOptions output_to(const std::string& path) {
  RunOptions options;
  options.output_path = path;
  return options;
}

std::string repeated(const std::string& part, int times) {
  std::string whole;
  for (int i = 0; i < times; ++i)
    whole += part;
  return whole;
}

TEST(FailurePaths, DeltaTrainer) {
  RunOptions output_closed;
  output_closed.output_closed = true;
  RunOptions reader_gone;  // standard output's reader leaves after the prompt
  reader_gone.wait_for = "souboru: ";
  reader_gone.at_text = Action::close_output;

  check_cases(DELTA_TRAINER, DELTA_PROMPT,
              {
                  {"2: no training text",
                   {},
                   "and\n",
                   "Runtime error 002 at 0002:0001.\r\n",
                   2,
                   {},
                   {},
                   "delta_trainer: and.txt: No such file or directory\n"},
                  {"3: a typed name through a missing directory",
                   {},
                   "nodir/a\n",
                   "Runtime error 003 at 0002:0001.\r\n",
                   3,
                   {},
                   {},
                   "delta_trainer: nodir/a.txt: No such file or directory\n"},
                  {"4: no file handle left",
                   {{"and.txt", AND_TEXT}},
                   "and\n",
                   "Runtime error 004 at 0003:0001.\r\n",
                   4,
                   {},
                   four_file_handles(),
                   "delta_trainer: and1.dat: Too many open files\n"},
                  {"5: the store name taken by a directory",
                   {{"and.txt", AND_TEXT}, {"and1.dat/keep", ""}},
                   "and\n",
                   "Runtime error 005 at 0003:0001.\r\n",
                   5,
                   {},
                   {},
                   "delta_trainer: and1.dat: Is a directory\n"},
                  {"101: the store cannot grow beyond the file-size limit",
                   {{"wide.txt", wide_text(100, 10)}},
                   "wide\n",
                   "Runtime error 101 at 0003:0002.\r\n",
                   101,
                   {},
                   file_size_limit(1000),
                   "delta_trainer: wide1.dat: File too large\n"},
                  {"106: a value that is no whole number",
                   {{"and.txt", "A 0 0 0\r\nB 0 1x 0\r\n"}},
                   "and\n",
                   "Runtime error 106 at 0002:0005.\r\n",
                   106,
                   {{"and1.dat", testing_support::bytes({0, 0, 0, 0, 1, 0, 0, 0})}},
                   {},
                   "delta_trainer: and.txt:2:5: \"1x\" is not a whole number\n"},
                  {"201: a value beyond 16 bits",
                   {{"big.txt", "A 1 0\r\nB 40000 1\r\n"}},
                   "big\n",
                   "Runtime error 201 at 0002:0006.\r\n",
                   201,
                   {{"big1.dat", testing_support::bytes({1, 0, 1, 0})}},
                   {},
                   "delta_trainer: big.txt:2:3: 40000 is outside -32768 ... 32767\n"},
                  {"201: more than 255 values on the first line",
                   {{"wide.txt", wide_text(256, 1)}},
                   "wide\n",
                   "Runtime error 201 at 0002:0009.\r\n",
                   201,
                   {},
                   {},
                   "delta_trainer: wide.txt:1:514: the first line has more than 255 values\n"},
                  {"201: more than 255 patterns keeps the first 255",
                   {{"many.txt", wide_text(1, 256)}},
                   "many\n",
                   "Runtime error 201 at 0002:000B.\r\n",
                   201,
                   {{"many1.dat", repeated(testing_support::bytes({1, 0}), 255)}},
                   {},
                   "delta_trainer: many.txt:256:1: the text has more than 255 patterns\n"},
                  {"215: a pattern beyond record 32767",
                   {{"wide.txt", wide_text(255, 130)}},
                   "wide\n",
                   "Runtime error 215 at 0003:0007.\r\n",
                   215,
                   {},
                   {},
                   "delta_trainer: wide1.dat: pattern 130 starts at record 32895, beyond the last "
                   "numbered record 32767\n"},
              });

  // Standard output that fails: the message cannot be shown, the status and
  // the explanation remain.
  for (const auto& [what, options, err] : {
           std::tuple{"closed", output_closed,
                      "delta_trainer: standard output: Bad file descriptor\n"},
           std::tuple{"a full device", output_to("/dev/full"),
                      "delta_trainer: standard output: No space left on device\n"},
           std::tuple{"its reader gone before the report", reader_gone,
                      "delta_trainer: standard output: Broken pipe\n"},
       }) {
    TempDir dir;
    testing_support::write_file(dir.file("and.txt"), AND_TEXT);
    RunOptions run = options;
    run.input = "and\n";
    const RunResult result = testing_support::run_program(DELTA_TRAINER, dir.path(), run);
    EXPECT_EQ(result.status, 101) << what;
    EXPECT_EQ(result.err, err) << what;
  }
}

TEST(FailurePaths, PerceptronTrainer) {
  check_cases(
      PERCEPTRON_TRAINER, PERCEPTRON_PROMPT,
      {
          {"2: no training text", {}, "and\n", "Runtime error 002 at 0002:0001.\r\n", 2, {}},
          {"3: a typed name through a missing directory",
           {},
           "nodir/a\n",
           "Runtime error 003 at 0002:0001.\r\n",
           3,
           {}},
          {"5: the store name taken by a directory",
           {{"and.txt", AND_TEXT}, {"and1.dat/keep", ""}},
           "and\n",
           "Runtime error 005 at 0003:0001.\r\n",
           5,
           {}},
          {"101: the result cannot be written beyond the file-size limit",
           {{"and.txt", AND_TEXT}},
           "and\n",
           "Runtime error 101 at 0005:0002.\r\n",
           101,
           {{"and1.dat", AND_STORE},
            {"vystup.txt",
             "V 6. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
             "Vektor va"}},
           file_size_limit(64),
           "perceptron_trainer: vystup.txt: File too large\n"},
          {"201: more than 255 patterns",
           {{"many.txt", wide_text(1, 256)}},
           "many\n",
           "Runtime error 201 at 0002:000B.\r\n",
           201,
           {}},
          {"201: a first line without values",
           {{"none.txt", "A\t\r\nB 1\r\n"}},
           "none\n",
           "Runtime error 201 at 0002:000A.\r\n",
           201,
           {}},
      });
}

// Root may write read-only files, so a run by root drops to user nobody.
TEST(FailurePaths, ReadOnlyFilesDenyAccess) {
  for (const auto& [program, prompt, taken, location] : {
           std::tuple{DELTA_TRAINER, DELTA_PROMPT, "and1.dat", "0003:0001"},
           std::tuple{PERCEPTRON_TRAINER, PERCEPTRON_PROMPT, "vystup.txt", "0005:0001"},
       }) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    testing_support::write_file(dir.file("and.txt"), AND_TEXT);
    testing_support::write_file(dir.file(taken), "old");
    ASSERT_EQ(::chmod(dir.file(taken).c_str(), 0444), 0);
    // A copy beside the files, since nobody may not reach the build folder.
    const std::string copy = dir.file("trainer");
    std::filesystem::copy_file(program, copy);
    RunOptions options;
    options.input = "and\n";
    options.unprivileged = true;
    const RunResult result = testing_support::run_program(copy, dir.path(), options);
    EXPECT_EQ(result.out, prompt + "Runtime error 005 at " + location + ".\r\n");
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(testing_support::read_file(dir.file(taken)), "old");
  }
}

TEST(FailurePaths, KeyboardInterruptAtThePromptEndsWith255AndNoMessage) {
  for (const auto& [program, prompt] :
       {std::pair{DELTA_TRAINER, DELTA_PROMPT}, std::pair{PERCEPTRON_TRAINER, PERCEPTRON_PROMPT}}) {
    TempDir dir;
    RunOptions options;
    options.wait_for = prompt;
    options.at_text = Action::interrupt;
    const RunResult result = testing_support::run_program(program, dir.path(), options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.out, prompt);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 255);
  }
}

TEST(UnusualInput, WhatNoTerminalSends) {
  const std::string zero_report =
      "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
      "Vektor vah je = (0.00000000000 0.00000000000 )\r\n"
      "\r\n";
  const std::string zeros = "A 1 0\r\n";
  const std::string zeros_store = testing_support::bytes({1, 0, 1, 0});
  check_cases(
      DELTA_TRAINER, DELTA_PROMPT,
      {
          {"no input at all: the typed name is empty",
           {},
           "",
           "Runtime error 002 at 0002:0001.\r\n",
           2,
           {},
           {},
           "delta_trainer: .txt: No such file or directory\n"},
          {"no input at all finds .txt",
           {{".txt", zeros}},
           "",
           zero_report,
           0,
           {{"1.dat", zeros_store}}},
          {"a typed line of 8 characters",
           {{"abcdefgh.txt", zeros}},
           "abcdefgh\n",
           zero_report,
           0,
           {{"abcdefg1.dat", zeros_store}}},
          {"a typed line of 9 characters",
           {{"abcdefgh.txt", zeros}},
           "abcdefghi\n",
           zero_report,
           0,
           {{"abcdefg1.dat", zeros_store}}},
          {"a line without any end", {{"and.txt", zeros}}, "and", zero_report, 0, {}},
          {"bytes above 127 in the name",
           {{"\xe9\xfe.txt", zeros}},
           "\xe9\xfe\r\n",
           zero_report,
           0,
           {{"\xe9\xfe"
             "1.dat",
             zeros_store}}},
          {"a NUL byte in the name names no file, and nothing is overwritten",
           {{"a", AND_TEXT}},
           std::string("a\0\n", 3),
           "Runtime error 002 at 0002:0001.\r\n",
           2,
           {{"a", AND_TEXT}}},
          {"an empty training text",
           {{"e.txt", ""}},
           "e\n",
           "Runtime error 201 at 0002:0007.\r\n",
           201,
           {},
           {},
           "delta_trainer: e.txt:1:1: the label runs into the end of the text without a space or "
           "tab\n"},
          {"a text of only blanks",
           {{"b.txt", "    \r\n\t \r\n"}},
           "b\n",
           "Runtime error 201 at 0002:000A.\r\n",
           201,
           {}},
          {"a value of 32 digits",
           {{"d.txt", "A " + std::string(32, '9') + " 1\r\n"}},
           "d\n",
           "Runtime error 106 at 0002:0005.\r\n",
           106,
           {},
           {},
           "delta_trainer: d.txt:1:3: \"" + std::string(32, '9') + "\" is not a whole number\n"},
          {"bytes above 127 in a value",
           {{"h.txt", "A 1\xb2 1\r\n"}},
           "h\n",
           "Runtime error 106 at 0002:0005.\r\n",
           106,
           {},
           {},
           "delta_trainer: h.txt:1:3: \"1\\xB2\" is not a whole number\n"},
      });

  const std::string wide_result = completed_result(1, 0, std::vector<int>(255, 0));
  check_cases(PERCEPTRON_TRAINER, PERCEPTRON_PROMPT,
              {
                  {"an empty training text",
                   {{"e.txt", ""}},
                   "e\n",
                   "Runtime error 201 at 0002:0008.\r\n",
                   201,
                   {}},
                  {"a text of 255 x 255 values",
                   {{"w.txt", wide_text(255, 255)}},
                   "w\n",
                   "",
                   0,
                   {{"vystup.txt", wide_result}}},
              });
}

}  // namespace
