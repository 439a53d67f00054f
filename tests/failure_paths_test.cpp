// Every way a run can fail, through the real programs: the run-time error
// message right after what was already written, the exit status, the
// explanation on standard error and the files left behind. Also input that
// is not what a terminal sends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <random>
#include <thread>
#include <vector>

#include "tests/end_to_end.h"

namespace trainers {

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

RunOptions working_directory_removed() {
  RunOptions options;
  options.working_directory_removed = true;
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

  check_cases(
      DELTA_TRAINER, DELTA_PROMPT,
      {
          {.what = "2: no training text",
           .typed = "and\n",
           .out = "Runtime error 002 at 0002:0001.\r\n",
           .status = 2,
           .err = "delta_trainer: and.txt: No such file or directory\n"},
          {.what = "3: a typed name through a missing directory",
           .typed = "nodir/a\n",
           .out = "Runtime error 003 at 0002:0001.\r\n",
           .status = 3,
           .err = "delta_trainer: nodir/a.txt: No such file or directory\n"},
          {.what = "4: no file handle left",
           .files = {{"and.txt", AND_TEXT}},
           .typed = "and\n",
           .out = "Runtime error 004 at 0003:0001.\r\n",
           .status = 4,
           .options = four_file_handles(),
           .err = "delta_trainer: and1.dat: Too many open files\n"},
          // The link stands in an existing folder: a missing entry gives 3 only
          // because the store is being created (opening it would give 2).
          {.what = "3: the store name a link into a missing directory",
           .files = {{"and.txt", AND_TEXT}},
           .typed = "and\n",
           .out = "Runtime error 003 at 0003:0001.\r\n",
           .status = 3,
           .err = "delta_trainer: and1.dat: No such file or directory\n",
           .links = {{"and1.dat", "missing/x"}}},
          {.what = "5: the store name taken by a directory",
           .files = {{"and.txt", AND_TEXT}, {"and1.dat/keep", ""}},
           .typed = "and\n",
           .out = "Runtime error 005 at 0003:0001.\r\n",
           .status = 5,
           .err = "delta_trainer: and1.dat: Is a directory\n"},
          {.what = "101: the store cannot grow beyond the file-size limit",
           .files = {{"wide.txt", testing_support::text_of_size(100, 10)}},
           .typed = "wide\n",
           .out = "Runtime error 101 at 0003:0002.\r\n",
           .status = 101,
           .options = file_size_limit(1000),
           .err = "delta_trainer: wide1.dat: File too large\n"},
          {.what = "106: a value that is no whole number",
           .files = {{"and.txt", "A 0 0 0\r\nB 0 1x 0\r\n"}},
           .typed = "and\n",
           .out = "Runtime error 106 at 0002:0005.\r\n",
           .status = 106,
           .left = {{"and1.dat", testing_support::bytes({0, 0, 0, 0, 1, 0, 0, 0})}},
           .err = "delta_trainer: and.txt:2:5: \"1x\" is not a whole number\n"},
          {.what = "106: a first line ended by a line feed alone",
           .files = {{"and.txt", "A 0 0 0\nB 0 1 0\n"}},
           .typed = "and\n",
           .out = "Runtime error 106 at 0002:0005.\r\n",
           .status = 106,
           .err = "delta_trainer: and.txt:2:1: \"B\" is not a whole number (the first line ends "
                  "with a line feed alone; training texts need CR LF line ends)\n"},
          {.what = "201: a label too long",
           .files = {{"long.txt", "ABCDEF 1 0\r\n"}},
           .typed = "long\n",
           .out = "Runtime error 201 at 0002:0007.\r\n",
           .status = 201,
           .err = "delta_trainer: long.txt:1:1: the label is longer than 5 characters\n"},
          {.what = "201: a value beyond 16 bits",
           .files = {{"big.txt", "A 1 0\r\nB 40000 1\r\n"}},
           .typed = "big\n",
           .out = "Runtime error 201 at 0002:0006.\r\n",
           .status = 201,
           .left = {{"big1.dat", testing_support::bytes({1, 0, 1, 0})}},
           .err = "delta_trainer: big.txt:2:3: 40000 is outside -32768 ... 32767\n"},
          {.what = "201: a value one below -32768",
           .files = {{"neg.txt", "A 1 0\r\nB -32769 1\r\n"}},
           .typed = "neg\n",
           .out = "Runtime error 201 at 0002:0006.\r\n",
           .status = 201,
           .left = {{"neg1.dat", testing_support::bytes({1, 0, 1, 0})}},
           .err = "delta_trainer: neg.txt:2:3: -32769 is outside -32768 ... 32767\n"},
          {.what = "201: more than 255 values on the first line",
           .files = {{"wide.txt", testing_support::text_of_size(256, 1)}},
           .typed = "wide\n",
           .out = "Runtime error 201 at 0002:0009.\r\n",
           .status = 201,
           .err = "delta_trainer: wide.txt:1:514: the first line has more than 255 values\n"},
          {.what = "201: more than 255 patterns keeps the first 255",
           .files = {{"many.txt", testing_support::text_of_size(1, 256)}},
           .typed = "many\n",
           .out = "Runtime error 201 at 0002:000B.\r\n",
           .status = 201,
           .left = {{"many1.dat", repeated(testing_support::bytes({1, 0}), 255)}},
           .err = "delta_trainer: many.txt:256:1: the text has more than 255 patterns\n"},
          {.what = "215: a pattern beyond record 32767",
           .files = {{"wide.txt", testing_support::text_of_size(255, 130)}},
           .typed = "wide\n",
           .out = "Runtime error 215 at 0003:0007.\r\n",
           .status = 215,
           .err = "delta_trainer: wide1.dat: pattern 130 starts at record 32895, beyond the last "
                  "numbered record 32767\n"},
      });

  // Standard output that fails: the message cannot be shown, so the
  // explanation carries it, with the location of the write that failed.
  const struct {
    const char* what;
    RunOptions options;
    std::string err;
  } failing_outputs[] = {
      {.what = "closed",
       .options = output_closed,
       .err = "delta_trainer: standard output: Bad file descriptor (Runtime error 101 at "
              "0001:0001, which standard output did not take)\n"},
      {.what = "a full device",
       .options = output_to("/dev/full"),
       .err = "delta_trainer: standard output: No space left on device (Runtime error 101 at "
              "0001:0001, which standard output did not take)\n"},
      {.what = "its reader gone before the report",
       .options = reader_gone,
       .err = "delta_trainer: standard output: Broken pipe (Runtime error 101 at 0004:0001, "
              "which standard output did not take)\n"},
  };
  for (const auto& [what, options, err] : failing_outputs) {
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
  check_cases(PERCEPTRON_TRAINER, PERCEPTRON_PROMPT,
              {
                  {.what = "2: no training text",
                   .typed = "and\n",
                   .out = "Runtime error 002 at 0002:0001.\r\n",
                   .status = 2,
                   .err = "perceptron_trainer: and.txt: No such file or directory\n"},
                  {.what = "3: a typed name through a missing directory",
                   .typed = "nodir/a\n",
                   .out = "Runtime error 003 at 0002:0001.\r\n",
                   .status = 3},
                  {.what = "2: the working directory removed before the name is read",
                   .typed = "and\n",
                   .out = "Runtime error 002 at 0002:0001.\r\n",
                   .status = 2,
                   .options = working_directory_removed(),
                   .err = "perceptron_trainer: and.txt: No such file or directory (the working "
                          "directory no longer exists)\n"},
                  {.what = "5: the store name taken by a directory",
                   .files = {{"and.txt", AND_TEXT}, {"and1.dat/keep", ""}},
                   .typed = "and\n",
                   .out = "Runtime error 005 at 0003:0001.\r\n",
                   .status = 5},
                  {.what = "5: the result file taken by a directory",
                   .files = {{"and.txt", AND_TEXT}, {"vystup.txt/keep", ""}},
                   .typed = "and\n",
                   .out = "Runtime error 005 at 0005:0001.\r\n",
                   .status = 5,
                   .left = {{"and1.dat", AND_STORE}},
                   .err = "perceptron_trainer: vystup.txt: Is a directory\n"},
                  {.what = "101: the result cannot be written beyond the file-size limit",
                   .files = {{"and.txt", AND_TEXT}},
                   .typed = "and\n",
                   .out = "Runtime error 101 at 0005:0002.\r\n",
                   .status = 101,
                   .left = {{"and1.dat", AND_STORE},
                            {"vystup.txt",
                             "V 6. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                             "Vektor va"}},
                   .options = file_size_limit(64),
                   .err = "perceptron_trainer: vystup.txt: File too large\n"},
                  {.what = "201: more than 255 patterns",
                   .files = {{"many.txt", testing_support::text_of_size(1, 256)}},
                   .typed = "many\n",
                   .out = "Runtime error 201 at 0002:000B.\r\n",
                   .status = 201},
                  {.what = "201: a label that runs into the end",
                   .files = {{"cut.txt", "A 1 0\r\nB"}},
                   .typed = "cut\n",
                   .out = "Runtime error 201 at 0002:0008.\r\n",
                   .status = 201,
                   .err = "perceptron_trainer: cut.txt:2:1: the label runs into the end of the "
                          "text without a space or tab\n"},
                  {.what = "201: a first line without values",
                   .files = {{"none.txt", "A\t\r\nB 1\r\n"}},
                   .typed = "none\n",
                   .out = "Runtime error 201 at 0002:000A.\r\n",
                   .status = 201},
              });
}

// Root may write read-only files, so a run by root drops to user nobody.
TEST(FailurePaths, ReadOnlyFilesDenyAccess) {
  const struct {
    std::string program;
    std::string prompt;
    const char* taken;     // the file made read-only
    const char* location;  // of the failing create
  } programs[] = {
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT,
       .taken = "and1.dat",
       .location = "0003:0001"},
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT,
       .taken = "vystup.txt",
       .location = "0005:0001"},
  };
  for (const auto& [program, prompt, taken, location] : programs) {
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

// The solvers of the check are a module that a run opens only when a set
// reaches them: a copy of a trainer away from it trains AND, which the
// perceptron witness decides, and stops on XOR with 217 and the loader's
// words.
TEST(FailurePaths, ASolverModuleThatIsNotThereEndsOnlyARunThatNeedsIt) {
  TempDir dir;
  testing_support::write_file(dir.file("and.txt"), AND_TEXT);
  testing_support::write_file(dir.file("xor.txt"), XOR_TEXT);
  const std::string copy = dir.file("delta_trainer");
  std::filesystem::copy_file(DELTA_TRAINER, copy);
  RunOptions options;
  options.input = "and\n";
  RunResult result = testing_support::run_program(copy, dir.path(), options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, DELTA_PROMPT +
                            "V 6. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                            "Vektor vah je = (20.00000000000 10.00000000000 -20.00000000000 )\r\n"
                            "\r\n");
  options.input = "xor\n";
  result = testing_support::run_program(copy, dir.path(), options);
  EXPECT_EQ(result.status, 217);
  EXPECT_EQ(result.out, DELTA_PROMPT + "Runtime error 217 at 0008:0002.\r\n");
  EXPECT_TRUE(result.err.starts_with(
      "delta_trainer: the solvers of the check before training cannot be loaded: " +
      dir.path().string() + "/../lib/"))
      << result.err;
  EXPECT_TRUE(result.err.ends_with("No such file or directory\n")) << result.err;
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

// A termination or a hang-up ends the run by the signal itself, without a
// message; one that was ignored when the program started (nohup) stays
// ignored, and the run goes on to its report.
TEST(FailurePaths, TerminationAndHangUpEndTheRunUnlessIgnored) {
  const struct {
    const char* what;
    Action signal;
    std::vector<int> ignored;
    std::string out;  // after the prompt
    int status;
  } cases[] = {
      {"a termination", Action::terminate, {}, "", 128 + SIGTERM},
      {"a hang-up", Action::hang_up, {}, "", 128 + SIGHUP},
      {"a hang-up under nohup",
       Action::hang_up,
       {SIGHUP},
       "V 6. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
       "Vektor vah je = (20.00000000000 10.00000000000 -20.00000000000 )\r\n\r\n",
       0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    testing_support::write_file(dir.file("and.txt"), AND_TEXT);
    RunOptions options;
    options.wait_for = DELTA_PROMPT;
    options.at_text = c.signal;
    options.ignored_signals = c.ignored;
    options.input = "and\n";
    const RunResult result = testing_support::run_program(DELTA_TRAINER, dir.path(), options);
    EXPECT_FALSE(result.timed_out) << c.what;
    EXPECT_EQ(result.out, DELTA_PROMPT + c.out) << c.what;
    EXPECT_EQ(result.err, "") << c.what;
    EXPECT_EQ(result.status, c.status) << c.what;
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
          {.what = "no input at all: the typed name is empty",
           .typed = "",
           .out = "Runtime error 002 at 0002:0001.\r\n",
           .status = 2,
           .err = "delta_trainer: .txt: No such file or directory (no name was typed)\n"},
          {.what = "an empty line: no name was typed",
           .typed = "\r\n",
           .out = "Runtime error 002 at 0002:0001.\r\n",
           .status = 2,
           .err = "delta_trainer: .txt: No such file or directory (no name was typed)\n"},
          {.what = "no input at all finds .txt",
           .files = {{".txt", zeros}},
           .typed = "",
           .out = zero_report,
           .status = 0,
           .left = {{"1.dat", zeros_store}}},
          {.what = "a typed line of 8 characters",
           .files = {{"abcdefgh.txt", zeros}},
           .typed = "abcdefgh\n",
           .out = zero_report,
           .status = 0,
           .left = {{"abcdefg1.dat", zeros_store}}},
          {.what = "a typed line of 9 characters",
           .files = {{"abcdefgh.txt", zeros}},
           .typed = "abcdefghi\n",
           .out = zero_report,
           .status = 0,
           .left = {{"abcdefg1.dat", zeros_store}}},
          {.what = "a line without any end",
           .files = {{"and.txt", zeros}},
           .typed = "and",
           .out = zero_report,
           .status = 0},
          {.what = "bytes above 127 in the name",
           .files = {{"\xe9\xfe.txt", zeros}},
           .typed = "\xe9\xfe\r\n",
           .out = zero_report,
           .status = 0,
           .left = {{"\xe9\xfe"
                     "1.dat",
                     zeros_store}}},
          {.what = "a NUL byte in the name names no file, and nothing is overwritten",
           .files = {{"a", AND_TEXT}},
           .typed = std::string("a\0\n", 3),
           .out = "Runtime error 002 at 0002:0001.\r\n",
           .status = 2,
           .left = {{"a", AND_TEXT}}},
          {.what = "an empty training text",
           .files = {{"e.txt", ""}},
           .typed = "e\n",
           .out = "Runtime error 201 at 0002:0007.\r\n",
           .status = 201,
           .err = "delta_trainer: e.txt:1:1: the label runs into the end of the text "
                  "without a space or "
                  "tab\n"},
          {.what = "a text of only blanks",
           .files = {{"b.txt", "    \r\n\t \r\n"}},
           .typed = "b\n",
           .out = "Runtime error 201 at 0002:000A.\r\n",
           .status = 201},
          {.what = "a value of 32 digits",
           .files = {{"d.txt", "A " + std::string(32, '9') + " 1\r\n"}},
           .typed = "d\n",
           .out = "Runtime error 106 at 0002:0005.\r\n",
           .status = 106,
           .err = "delta_trainer: d.txt:1:3: \"" + std::string(32, '9') +
                  "\" is not a whole number\n"},
          {.what = "a value of 20 digits, 2^64 + 1, in pass 2 keeps what was stored",
           .files = {{"d.txt", "A 1 1\r\nB 18446744073709551617 1\r\n"}},
           .typed = "d\n",
           .out = "Runtime error 106 at 0002:0005.\r\n",
           .status = 106,
           .left = {{"d1.dat", testing_support::bytes({1, 0, 1, 0})}},
           .err = "delta_trainer: d.txt:2:3: \"18446744073709551617\" is not a whole number\n"},
          {.what = "a value of 20 nines",
           .files = {{"d.txt", "A 99999999999999999999 1\r\n"}},
           .typed = "d\n",
           .out = "Runtime error 106 at 0002:0005.\r\n",
           .status = 106,
           .err = "delta_trainer: d.txt:1:3: \"99999999999999999999\" is not a whole number\n",
           .absent = {"d1.dat"}},
          {.what = "a value of 33 characters, though a whole number",
           .files = {{"d.txt", "A " + std::string(32, '0') + "1 1\r\n"}},
           .typed = "d\n",
           .out = "Runtime error 106 at 0002:0005.\r\n",
           .status = 106,
           .err = "delta_trainer: d.txt:1:3: \"" + std::string(32, '0') +
                  "...\" is too long: a value may have at most 32 characters\n"},
          {.what = "bytes above 127 in a value",
           .files = {{"h.txt", "A 1\xb2 1\r\n"}},
           .typed = "h\n",
           .out = "Runtime error 106 at 0002:0005.\r\n",
           .status = 106,
           .err = "delta_trainer: h.txt:1:3: \"1\\xb2\" is not a whole number\n"},
          // Explanations show every byte that could drive the terminal as an escape.
          {.what = "escape bytes in the typed name are shown escaped",
           .typed = "\x1b[2J\t\x7f\xe9\n",
           .out = "Runtime error 002 at 0002:0001.\r\n",
           .status = 2,
           .err = "delta_trainer: \\x1b[2J\\t\\x7f\\xe9.txt: No such file or directory\n"},
          // Byte 155 starts a control sequence on some terminals, as ESC [ does.
          {.what = "escape bytes in a value are shown escaped",
           .files = {{"v.txt",
                      "A 1\x9b"
                      "31m\x7f\\ 1\r\n"}},
           .typed = "v\n",
           .out = "Runtime error 106 at 0002:0005.\r\n",
           .status = 106,
           .err = "delta_trainer: v.txt:1:3: \"1\\x9b31m\\x7f\\\\\" is not a whole number\n"},
          {.what = "a NUL byte in a directory part names a missing directory",
           .files = {{"a/keep", ""}},
           .typed = std::string("a\0/b\n", 5),
           .out = "Runtime error 003 at 0002:0001.\r\n",
           .status = 3,
           .err = "delta_trainer: a\\0/b.txt: No such file or directory\n"},
          {.what = "a missing text named by a cut line says that only eight count",
           .typed = "abcdefghijk\n",
           .out = "Runtime error 002 at 0002:0001.\r\n",
           .status = 2,
           .err = "delta_trainer: abcdefgh.txt: No such file or directory (only the "
                  "first 8 characters of the typed line count)\n"},
      });

  const std::string wide_result = completed_result(1, 0, std::vector<int>(255, 0));
  check_cases(PERCEPTRON_TRAINER, PERCEPTRON_PROMPT,
              {
                  {.what = "an empty training text",
                   .files = {{"e.txt", ""}},
                   .typed = "e\n",
                   .out = "Runtime error 201 at 0002:0008.\r\n",
                   .status = 201},
                  {.what = "a text of 255 x 255 values",
                   .files = {{"w.txt", testing_support::text_of_size(255, 255)}},
                   .typed = "w\n",
                   .out = "",
                   .status = 0,
                   .left = {{"vystup.txt", wide_result}}},
              });
}

// A store name that leads to the training text itself would truncate the
// text on creation: the run stops first, and nothing is written.
TEST(FailurePaths, AStoreThatIsTheTrainingTextStopsWith5) {
  for (const bool symbolic : {true, false}) {
    TempDir dir;
    testing_support::write_file(dir.file("and.txt"), AND_TEXT);
    if (symbolic) {
      std::filesystem::create_symlink("and.txt", dir.file("and1.dat"));
    } else {
      std::filesystem::create_hard_link(dir.file("and.txt"), dir.file("and1.dat"));
    }
    for (const auto& [program, prompt] : {std::pair{DELTA_TRAINER, DELTA_PROMPT},
                                          std::pair{PERCEPTRON_TRAINER, PERCEPTRON_PROMPT}}) {
      RunOptions options;
      options.input = "and\n";
      const RunResult result = testing_support::run_program(program, dir.path(), options);
      const std::string name = std::filesystem::path(program).filename().string();
      EXPECT_EQ(result.out, prompt + "Runtime error 005 at 0003:0009.\r\n") << name;
      EXPECT_EQ(result.status, 5) << name;
      EXPECT_EQ(result.err, name +
                                ": and1.dat: is the training text and.txt itself, which creating "
                                "the pattern store would erase\n")
          << name;
      EXPECT_EQ(read_file(dir.file("and.txt")), AND_TEXT) << name << (symbolic ? " symlink" : "");
      EXPECT_FALSE(testing_support::file_exists(dir.file("vystup.txt"))) << name;
    }
  }
}

// The training text is only read. An output that leads to it is refused
// before anything is written; a text that is not a regular file, which two
// passes cannot read alike, before the first pass reads it.
TEST(FailurePaths, TheTrainingTextIsOnlyRead) {
  const std::string not_regular = " not a regular file (the training text is read twice)\n";
  check_cases(
      PERCEPTRON_TRAINER, PERCEPTRON_PROMPT,
      {
          {.what = "5: vystup.txt typed as the training text",
           .files = {{"vystup.txt", AND_TEXT}},
           .typed = "vystup\n",
           .out = "Runtime error 005 at 0005:0004.\r\n",
           .status = 5,
           .left = {{"vystup.txt", AND_TEXT}},
           .err = "perceptron_trainer: vystup.txt: is the training text vystup.txt itself, "
                  "which writing the result would erase\n",
           .absent = {"vystup1.dat"}},
          {.what = "5: vystup.txt a link to the training text",
           .files = {{"and.txt", AND_TEXT}},
           .typed = "and\n",
           .out = "Runtime error 005 at 0005:0004.\r\n",
           .status = 5,
           .left = {{"and.txt", AND_TEXT}},
           .err = "perceptron_trainer: vystup.txt: is the training text and.txt itself, which "
                  "writing the result would erase\n",
           .links = {{"vystup.txt", "and.txt"}},
           .absent = {"and1.dat"}},
          {.what = "106 in the first pass comes before vystup.txt is checked",
           .files = {{"vystup.txt", "A 1x 0\r\n"}},
           .typed = "vystup\n",
           .out = "Runtime error 106 at 0002:0005.\r\n",
           .status = 106,
           .left = {{"vystup.txt", "A 1x 0\r\n"}},
           .absent = {"vystup1.dat"}},
          {.what = "5: a FIFO without a writer as the training text",
           .typed = "f\n",
           .out = "Runtime error 005 at 0002:000C.\r\n",
           .status = 5,
           .err = "perceptron_trainer: f.txt: is a FIFO," + not_regular,
           .fifos = {"f.txt"},
           .absent = {"f1.dat", "vystup.txt"}},
          {.what = "5: /dev/zero as the training text",
           .typed = "z\n",
           .out = "Runtime error 005 at 0002:000C.\r\n",
           .status = 5,
           .err = "perceptron_trainer: z.txt: is a character device," + not_regular,
           .links = {{"z.txt", "/dev/zero"}},
           .absent = {"z1.dat", "vystup.txt"}},
          {.what = "5: a directory as the training text, at its first read as before",
           .files = {{"d.txt/keep", ""}},
           .typed = "d\n",
           .out = "Runtime error 005 at 0002:0003.\r\n",
           .status = 5,
           .err = "perceptron_trainer: d.txt: Is a directory\n",
           .absent = {"d1.dat", "vystup.txt"}},
      });

  check_cases(DELTA_TRAINER, DELTA_PROMPT,
              {
                  {.what = "vystup.txt as the training text: delta_trainer writes no vystup.txt",
                   .files = {{"vystup.txt", AND_TEXT}},
                   .typed = "vystup\n",
                   .out = "V 6. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                          "Vektor vah je = (20.00000000000 10.00000000000 -20.00000000000 )\r\n"
                          "\r\n",
                   .status = 0,
                   .left = {{"vystup.txt", AND_TEXT}, {"vystup1.dat", AND_STORE}}},
                  {.what = "5: a FIFO without a writer as the training text",
                   .typed = "f\n",
                   .out = "Runtime error 005 at 0002:000C.\r\n",
                   .status = 5,
                   .err = "delta_trainer: f.txt: is a FIFO," + not_regular,
                   .fifos = {"f.txt"},
                   .absent = {"f1.dat"}},
              });

  RunOptions output_is_text;
  output_is_text.arguments = {"--output", "and.txt", "and.txt"};
  RunOptions default_is_text;
  default_is_text.arguments = {"sets/bad.txt"};
  RunOptions fifo;
  fifo.arguments = {"f.txt"};
  check_cases(
      TRAINING_PLOT, "",
      {
          {.what = "5: --output names the training text",
           .files = {{"and.txt", AND_TEXT}},
           .typed = "",
           .out = "Runtime error 005 at 0006:0006.\r\n",
           .status = 5,
           .left = {{"and.txt", AND_TEXT}},
           .options = output_is_text,
           .err = "training_plot: and.txt: is the training text and.txt itself, which writing "
                  "the picture would erase\n"},
          // Refused before the text is read: its fault (106) is not reached.
          {.what = "5: the default picture name a link to the training text",
           .files = {{"sets/bad.txt", "A 1x 0\r\n"}},
           .typed = "",
           .out = "Runtime error 005 at 0006:0006.\r\n",
           .status = 5,
           .left = {{"sets/bad.txt", "A 1x 0\r\n"}},
           .options = default_is_text,
           .err = "training_plot: bad.svg: is the training text sets/bad.txt itself, which "
                  "writing the picture would erase\n",
           .links = {{"bad.svg", "sets/bad.txt"}}},
          {.what = "5: a FIFO without a writer as the training text",
           .typed = "",
           .out = "Runtime error 005 at 0002:000C.\r\n",
           .status = 5,
           .options = fifo,
           .err = "training_plot: f.txt: is a FIFO," + not_regular,
           .fifos = {"f.txt"},
           .absent = {"f.svg"}},
      });
}

// Runs at once in one folder take turns. On one name, none converts into a
// store that another still reads, whose zeros read as a pattern would make
// the separable set below look inseparable; on any names, each vystup.txt
// is written whole.
TEST(FailurePaths, RunsAtOnceTakeTurns) {
  // 255 patterns of 41 values: a store of 20,910 bytes, six pages of its
  // mapping.
  std::mt19937 random(11);
  const std::string text = testing_support::training_text(
      testing_support::random_patterns(random, 40, 255, 3, testing_support::Targets::separable));
  TempDir dir;
  testing_support::write_file(dir.file("s.txt"), text);
  testing_support::write_file(dir.file("and.txt"), AND_TEXT);
  auto run = [&dir](const std::string& program, const std::string& typed) {
    RunOptions options;
    options.input = typed;
    options.timeout = std::chrono::seconds(20);
    return testing_support::run_program(program, dir.path(), options);
  };

  // Each run alone first: what every run at once must give.
  const RunResult delta_alone = run(DELTA_TRAINER, "s\n");
  ASSERT_EQ(delta_alone.status, 0) << delta_alone.out << delta_alone.err;
  ASSERT_EQ(run(PERCEPTRON_TRAINER, "and\n").status, 0);
  const std::string and_result = read_file(dir.file("vystup.txt"));
  ASSERT_EQ(run(PERCEPTRON_TRAINER, "s\n").status, 0);
  const std::string s_result = read_file(dir.file("vystup.txt"));
  ASSERT_TRUE(s_result.starts_with("V ")) << s_result;
  const std::string s_store = read_file(dir.file("s1.dat"));

  struct Started {
    std::string program;
    std::string typed;
    RunResult result = {};
  };
  std::vector<Started> runs;
  for (int i = 0; i < 12; ++i) {
    runs.push_back({i % 3 == 0 ? DELTA_TRAINER : PERCEPTRON_TRAINER, "s\n"});
  }
  runs.push_back({PERCEPTRON_TRAINER, "and\n"});
  runs.push_back({PERCEPTRON_TRAINER, "and\n"});
  std::latch start(static_cast<std::ptrdiff_t>(runs.size()));
  std::vector<std::thread> threads;
  for (Started& started : runs) {
    threads.emplace_back([&start, &run, &started] {
      start.arrive_and_wait();
      started.result = run(started.program, started.typed);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const Started& started : runs) {
    const std::string what = started.program + " typed " + started.typed;
    EXPECT_EQ(started.result.status, 0) << what << "\n" << started.result.err;
    EXPECT_EQ(started.result.err, "") << what;
    EXPECT_EQ(started.result.out,
              started.program == DELTA_TRAINER ? delta_alone.out : PERCEPTRON_PROMPT)
        << what;
  }
  const std::string result = read_file(dir.file("vystup.txt"));
  EXPECT_TRUE(result == s_result || result == and_result) << result;
  EXPECT_EQ(read_file(dir.file("s1.dat")), s_store);
}

// A store shortened by another process while training reads it ends the run
// with code 100 and no report: at once where a page of the mapping is gone
// (a bus error), at the next check of the store's length where the end lies
// within a page, which then reads as zeros. The runs never end by
// themselves: their 16-bit sums wrap in the first epoch.
// Whether some process maps the file at `path` (the programs map the store
// when training, with the check before it, begins).
bool mapped_by_a_process(const std::string& path) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream maps(entry.path() / "maps");
    std::string line;
    while (std::getline(maps, line)) {
      if (line.ends_with(" " + path)) {
        return true;
      }
    }
  }
  return false;
}

TEST(FailurePaths, AStoreShortenedDuringTrainingStopsWith100) {
  const struct {
    const char* what;
    int patterns;
    std::int64_t store;      // its length: patterns · 61 values · 2 bytes
    std::int64_t shortened;  // its length once cut
  } cases[] = {
      {.what = "small store, emptied", .patterns = 60, .store = 7320, .shortened = 0},
      {.what = "small store, cut within its last page",
       .patterns = 60,
       .store = 7320,
       .shortened = 5000},
      {.what = "large store, cut in half", .patterns = 255, .store = 31110, .shortened = 15555},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(3);
    TempDir dir;
    testing_support::write_file(
        dir.file("w.txt"), testing_support::training_text(testing_support::random_patterns(
                               random, 60, c.patterns, 100, testing_support::Targets::separable)));
    RunResult result;
    std::thread run([&] {
      RunOptions options;
      options.input = "w\n";
      options.timeout = std::chrono::seconds(20);
      result = testing_support::run_program(PERCEPTRON_TRAINER, dir.path(), options);
    });
    // Once the store is mapped, the check and training read it; cut it well
    // inside the run. Cut before, it would be a store shortened before
    // training, which is told otherwise.
    const std::string store = std::filesystem::canonical(dir.path()).string() + "/w1.dat";
    for (int i = 0; i < 4000 && !mapped_by_a_process(store); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(mapped_by_a_process(store));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(::truncate(store.c_str(), c.shortened), 0);
    run.join();
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 100) << result.err;
    EXPECT_EQ(result.out, PERCEPTRON_PROMPT + "Runtime error 100 at 0003:0006.\r\n");
    // The same words whether a bus error or a check of the length found it.
    EXPECT_TRUE(result.err.ends_with("perceptron_trainer: w1.dat: shortened to " +
                                     std::to_string(c.shortened) +
                                     " bytes while training read it; it held " +
                                     std::to_string(c.store) + " bytes when training began\n"))
        << result.err;
    EXPECT_FALSE(testing_support::file_exists(dir.file("vystup.txt")));
  }
}

// What descriptor `fd` of process `pid` leads to, and its position, from
// /proc; an empty name when it is not open.
struct OpenFile {
  std::string name;
  long long position = -1;
};
OpenFile open_file_of(pid_t pid, int fd) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  const auto target = std::filesystem::read_symlink(proc + "/fd/" + std::to_string(fd), error);
  if (error) {
    return {};
  }
  std::ifstream info(proc + "/fdinfo/" + std::to_string(fd));
  std::string key;
  long long position = -1;
  info >> key >> position;  // "pos:" comes first
  return {target.string(), position};
}

// The text changes while pass 1 reads it: the program is stopped within
// pass 1 (the first line runs on over a hole of NUL bytes, which are
// blanks), the first bytes of the text are rewritten in place, and the run
// goes on. Pass 1 counted 2 values; pass 2 reads "A 1 1", and later the
// label "B" of line 2 as a value, a byte that is fine as the text stands.
TEST(FailurePaths, ATextChangedWhileItIsReadIsToldSo) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr off_t HOLE = off_t{8} << 20;
#else
  constexpr off_t HOLE = off_t{128} << 20;
#endif
  TempDir dir;
  const std::string text = dir.file("t.txt");
  {
    std::ofstream out(text, std::ios::binary);
    out << "A ";
    out.seekp(2 + HOLE);
    out << "1 0\r\nB 0 1\r\n";
  }
  // Made long ago, so that the change surely moves the modification time.
  const timespec long_ago[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, text.c_str(), long_ago, 0), 0);
  const std::string text_path = std::filesystem::canonical(text).string();
  TempDir outputs;
  int in[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::write(in[1], "t\n", 2), 2);
  ::close(in[1]);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int out = ::open(outputs.file("out").c_str(), O_WRONLY | O_CREAT, 0644);
    const int err = ::open(outputs.file("err").c_str(), O_WRONLY | O_CREAT, 0644);
    if (::chdir(dir.path().c_str()) != 0 || ::dup2(in[0], 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0) {
      ::_exit(127);
    }
    ::close_range(3, ~0u, 0);
    ::execl(DELTA_TRAINER, DELTA_TRAINER, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  // Within pass 1: the text open as descriptor 3 beyond its first buffer,
  // and no pattern store yet, which pass 2 creates before it reads.
  const auto in_pass_1 = [&] {
    const OpenFile reading = open_file_of(pid, 3);
    return reading.name == text_path && reading.position > 8192 &&
           open_file_of(pid, 4).name.empty();
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int wait_status = 0;
  while (!in_pass_1()) {
    ASSERT_EQ(::waitpid(pid, &wait_status, WNOHANG), 0) << "the run ended before it was seen";
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
  }
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_EQ(::waitpid(pid, &wait_status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(wait_status));
  ASSERT_TRUE(in_pass_1()) << "pass 1 ended before the program was stopped";
  {
    std::fstream change(text, std::ios::binary | std::ios::in | std::ios::out);
    change << "A 1 1";
  }
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  ASSERT_EQ(::waitpid(pid, &wait_status, 0), pid);
  ASSERT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(WEXITSTATUS(wait_status), 106);
  EXPECT_EQ(read_file(outputs.file("out")), DELTA_PROMPT + "Runtime error 106 at 0002:0005.\r\n");
  EXPECT_EQ(read_file(outputs.file("err")),
            "delta_trainer: t.txt:2:1: \"B\" is not a whole number (the text changed while it "
            "was read)\n");
}

// Where a process sleeps in the kernel, from /proc.
std::string kernel_wait_of(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  return where;
}

// Some parents pass a standard output in non-blocking mode. When it is full,
// the program waits until it can write, and the run goes on as usual.
TEST(FailurePaths, AFullNonBlockingOutputIsWaitedFor) {
  TempDir dir;
  testing_support::write_file(dir.file("and.txt"), AND_TEXT);
  int in[2], out[2];
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(::write(in[1], "and\n", 4), 4);
  ::close(in[1]);
  ASSERT_GT(::fcntl(out[1], F_SETPIPE_SZ, 4096), 0);
  ASSERT_EQ(::fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
  std::size_t filled = 0;
  while (::write(out[1], "x", 1) == 1) {
    ++filled;
  }
  ASSERT_EQ(errno, EAGAIN);

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0 || ::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0) {
      ::_exit(127);
    }
    ::execl(DELTA_TRAINER, DELTA_TRAINER, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // The pipe is drained only once the program waits in the kernel for room
  // (or has ended, which it must not).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int wait_status = 0;
  bool ended = false;
  while (kernel_wait_of(pid).find("poll") == std::string::npos) {
    if (::waitpid(pid, &wait_status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never waited";
    ::usleep(1000);
  }
  ASSERT_EQ(::fcntl(out[0], F_SETFL, 0), 0);
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  if (!ended) {
    ASSERT_EQ(::waitpid(pid, &wait_status, 0), pid);
  }
  ASSERT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(WEXITSTATUS(wait_status), 0);
  ASSERT_GE(text.size(), filled);
  EXPECT_EQ(text.find_first_not_of('x'), filled);
  EXPECT_EQ(text.substr(filled),
            DELTA_PROMPT +
                "V 6. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                "Vektor vah je = (20.00000000000 10.00000000000 -20.00000000000 )\r\n\r\n");
}

// Columns (and lines) count in 64 bits: a first line of more than 2^31
// bytes, blanks held as a hole of the file so that it takes no disk space.
TEST(FailurePaths, APositionBeyond32BitsIsToldRight) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "reading 2 GiB takes minutes under the sanitizers";
#endif
  TempDir dir;
  constexpr std::int64_t HOLE_END = (std::int64_t{1} << 31) + 5;
  {
    std::ofstream text(dir.file("s.txt"), std::ios::binary);
    text << "A ";
    text.seekp(HOLE_END);
    text << "x\r\n";
  }
  RunOptions options;
  options.input = "s\n";
  options.timeout = std::chrono::seconds(100);
  const RunResult result = testing_support::run_program(DELTA_TRAINER, dir.path(), options);
  EXPECT_EQ(result.status, 106);
  EXPECT_EQ(result.err, "delta_trainer: s.txt:1:" + std::to_string(HOLE_END + 1) +
                            ": \"x\" is not a whole number\n");
}

}  // namespace

// A limit of the address space: the run fits in a few MiB (the worker
// thread's stack and its allocations are small), and where the check's
// linear program does not fit, the run ends with 203 and nothing a library
// prints. The sanitizers' shadow memory needs far more address space than
// these limits, so their builds skip this.
TEST(FailurePaths, ALackOfMemoryEndsWith203) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need more address space than the limits here";
#endif
  RunOptions limited;
  limited.address_space_limit = rlim_t{20} << 20;
  std::mt19937 random(120);
  const std::string hard = testing_support::training_text(
      testing_support::random_patterns(random, 120, 255, 32767, testing_support::Targets::random));
  const std::string refused =
      "Vzory 1, 2, 3 a 4 nelze oddelit zadnym vektorem vah, trenovani by nikdy neskoncilo.\r\n"
      "\r\n";
  const std::string out_of_memory = "Runtime error 203 at 0007:0002.\r\n";
  const std::string explanation =
      ": not enough memory (see ulimit -v: a run needs about 19 MiB of address space, more while "
      "it checks a large set that no weights separate)\n";
  check_cases(DELTA_TRAINER, DELTA_PROMPT,
              {
                  {.what = "XOR within 20 MiB",
                   .files = {{"xor.txt", XOR_TEXT}},
                   .typed = "xor\n",
                   .out = refused,
                   .status = 1,
                   .options = limited},
                  {.what = "255 x 120 of 16 bits, not separable, beyond 20 MiB",
                   .files = {{"hard.txt", hard}},
                   .typed = "hard\n",
                   .out = out_of_memory,
                   .status = 203,
                   .options = limited,
                   .err = "delta_trainer" + explanation},
              });
  check_cases(PERCEPTRON_TRAINER, PERCEPTRON_PROMPT,
              {
                  {.what = "XOR within 20 MiB",
                   .files = {{"xor.txt", XOR_TEXT}},
                   .typed = "xor\n",
                   .out = "",
                   .status = 1,
                   .left = {{"vystup.txt", refused}},
                   .options = limited},
                  {.what = "255 x 120 of 16 bits, not separable, beyond 20 MiB",
                   .files = {{"hard.txt", hard}},
                   .typed = "hard\n",
                   .out = out_of_memory,
                   .status = 203,
                   .options = limited,
                   .err = "perceptron_trainer" + explanation},
              });
}

}  // namespace trainers
