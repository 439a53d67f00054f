// Every way a run can fail, through the real programs: the run-time error
// message right after what was already written, the exit status, the
// explanation on standard error and the files left behind. Also input that
// is not what a terminal sends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "tests/end_to_end.h"

namespace trainers {

namespace {

using namespace end_to_end;
using Action = RunOptions::Action;

// Caps the size a file may reach in the run. Two rows rely on it: 1000 bytes cut off a pattern
// store, and 64 bytes let the small AND store through whole but cut the result text.
RunOptions file_size_limit(rlim_t bytes) {
  RunOptions options;
  options.file_size_limit = bytes;
  return options;
}

// Standard input, output, error and the open training text take every
// descriptor there is, once the program is loaded.
RunOptions four_file_handles() {
  RunOptions options;
  // Descriptor numbers stay below this limit, so 0 to 3 exist and are taken by the three standard
  // streams and the text. Creating the store would need number 4, so that is the open that fails,
  // with code 4.
  options.open_files_limit = 4;
  return options;
}

// A missing text alone gives the same code 2. What tells this run apart is the remark about the
// working directory that the explanation adds in brackets.
RunOptions working_directory_removed() {
  RunOptions options;
  options.working_directory_removed = true;
  return options;
}

// Used with /dev/full, a device that opens normally but refuses each write with "No space left on
// device". The failure therefore appears at the first write, not when the output is set up.
RunOptions output_to(const std::string& path) {
  RunOptions options;
  options.output_path = path;
  return options;
}

// Joins `times` copies of `part`; zero or fewer copies give an empty string. It builds the store
// of 255 patterns that hold nothing but their bias: 255 copies of two bytes, 510 bytes in all.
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
    std::string text = AND_TEXT;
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
      {.what = "its reader gone before the refusal of a target 2",
       .options = reader_gone,
       .err = "delta_trainer: standard output: Broken pipe (Runtime error 101 at 0004:0002, "
              "which standard output did not take)\n",
       .text = "A 0 0\r\nB 1 2\r\n"},
  };
  for (const auto& [what, options, err, text] : failing_outputs) {
    TempDir dir;
    testing_support::write_file(dir.file("and.txt"), text);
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
                  // The new result goes into a file of its own, removed when it
                  // cannot be written whole: the old result stays as it was.
                  {.what = "101: the result cannot be written beyond the file-size limit",
                   .files = {{"and.txt", AND_TEXT}, {"vystup.txt", "the old result\r\n"}},
                   .typed = "and\n",
                   .out = "Runtime error 101 at 0005:0002.\r\n",
                   .status = 101,
                   .left = {{"and1.dat", AND_STORE}, {"vystup.txt", "the old result\r\n"}},
                   .options = file_size_limit(64),
                   .err = "perceptron_trainer: vystup.txt: File too large\n",
                   .folder = {"and.txt", "and1.dat", "vystup.txt"}},
                  {.what = "101: no result yet, none left",
                   .files = {{"and.txt", AND_TEXT}},
                   .typed = "and\n",
                   .out = "Runtime error 101 at 0005:0002.\r\n",
                   .status = 101,
                   .options = file_size_limit(80),
                   .err = "perceptron_trainer: vystup.txt: File too large\n",
                   .folder = {"and.txt", "and1.dat"}},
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

// A closed standard descriptor never lends its number to a file the run
// opens: with standard error closed every file and every byte of standard
// output is as in a run where it is open (nothing said there lands in the
// store, the result or the picture); a closed standard output or input keeps
// its meaning, a failed write (101) or read (009).
TEST(FailurePaths, ClosedStandardDescriptorsAreNeverReused) {
  // Both sets say something on standard error: warnings as the perceptron's
  // sums wrap (cyc, whose weights repeat), the proof of a conflict (xor).
  const std::string cyc = "A 9728 1\r\nB 0 0\r\n";
  const std::string plot_output = "--output=t.svg";
  enum class Closed { input, output, error };
  const struct {
    const char* what;
    std::string program;
    std::vector<std::string> arguments = {};  // none: the name is typed
    std::string text;                         // as t.txt
    Closed closed;
    // Unset: as in the run with every descriptor open.
    std::optional<int> status = std::nullopt;
    std::string out = {};
    std::string err = {};
  } cases[] = {
      {"perceptron, error closed", PERCEPTRON_TRAINER, {}, cyc, Closed::error},
      {"perceptron, error closed, an operand", PERCEPTRON_TRAINER, {"t"}, cyc, Closed::error},
      {"delta, error closed", DELTA_TRAINER, {}, XOR_TEXT, Closed::error},
      {"plot, error closed", TRAINING_PLOT, {plot_output, "t"}, cyc, Closed::error},
      {"perceptron, input closed, an operand", PERCEPTRON_TRAINER, {"t"}, cyc, Closed::input},
      {"delta, input closed, an operand", DELTA_TRAINER, {"t"}, XOR_TEXT, Closed::input},
      {"plot, input closed", TRAINING_PLOT, {plot_output, "t"}, cyc, Closed::input},
      {.what = "perceptron, input closed",
       .program = PERCEPTRON_TRAINER,
       .text = cyc,
       .closed = Closed::input,
       .status = 9,
       .out = PERCEPTRON_PROMPT + "Runtime error 009 at 0001:0003.\r\n",
       .err = "perceptron_trainer: standard input: Bad file descriptor\n"},
      {.what = "delta, input closed",
       .program = DELTA_TRAINER,
       .text = XOR_TEXT,
       .closed = Closed::input,
       .status = 9,
       .out = DELTA_PROMPT + "Runtime error 009 at 0001:0003.\r\n",
       .err = "delta_trainer: standard input: Bad file descriptor\n"},
      {.what = "perceptron, output closed",
       .program = PERCEPTRON_TRAINER,
       .arguments = {"t"},
       .text = cyc,
       .closed = Closed::output,
       .status = 101,
       .err = "perceptron_trainer: standard output: Bad file descriptor (Runtime error 101 at "
              "0001:0001, which standard output did not take)\n"},
      {.what = "delta, output closed",
       .program = DELTA_TRAINER,
       .text = XOR_TEXT,
       .closed = Closed::output,
       .status = 101,
       .err = "delta_trainer: standard output: Bad file descriptor (Runtime error 101 at "
              "0001:0001, which standard output did not take)\n"},
  };
  const std::vector<std::string> written = {"t1.dat", "vystup.txt", "t.svg"};
  for (const auto& c : cases) {
    // The run with every descriptor open, and its files.
    TempDir open_dir;
    testing_support::write_file(open_dir.file("t.txt"), c.text);
    RunOptions options;
    options.arguments = c.arguments;
    options.input = c.arguments.empty() ? "t\n" : "";
    const RunResult open_run = testing_support::run_program(c.program, open_dir.path(), options);

    TempDir dir;
    testing_support::write_file(dir.file("t.txt"), c.text);
    options.input_closed = c.closed == Closed::input;
    options.output_closed = c.closed == Closed::output;
    options.error_closed = c.closed == Closed::error;
    const RunResult result = testing_support::run_program(c.program, dir.path(), options);
    EXPECT_FALSE(result.timed_out) << c.what;
    if (c.status) {
      EXPECT_EQ(result.status, *c.status) << c.what;
      EXPECT_EQ(result.out, c.out) << c.what;
      EXPECT_EQ(result.err, c.err) << c.what;
      for (const std::string& name : written) {
        EXPECT_FALSE(testing_support::file_exists(dir.file(name))) << c.what << ": " << name;
      }
      continue;
    }
    EXPECT_EQ(result.status, open_run.status) << c.what;
    EXPECT_EQ(result.out, open_run.out) << c.what;
    if (c.closed != Closed::error) {
      EXPECT_EQ(result.err, open_run.err) << c.what;
    }
    for (const std::string& name : written) {
      ASSERT_EQ(testing_support::file_exists(dir.file(name)),
                testing_support::file_exists(open_dir.file(name)))
          << c.what << ": " << name;
      if (testing_support::file_exists(dir.file(name))) {
        EXPECT_EQ(read_file(dir.file(name)), read_file(open_dir.file(name)))
            << c.what << ": " << name;
      }
    }
  }
}

// Root may write read-only files, so a run by root drops to user nobody.
TEST(FailurePaths, ReadOnlyFilesDenyAccess) {
  // Each program is refused at the file it creates last: the store for the delta trainer, the
  // result file for the perceptron trainer.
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
    // User nobody must be able to create files here: the perceptron run has to make and1.dat
    // before it gets to vystup.txt. In a folder closed to nobody the run would stop earlier, at
    // another location.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    testing_support::write_file(dir.file("and.txt"), AND_TEXT);
    testing_support::write_file(dir.file(taken), "old");
    // The folder stays writable and only the file is read-only, so a program that removed the old
    // file and made a new one would succeed. The expected code 5 shows that it opens the existing
    // file.
    ASSERT_EQ(::chmod(dir.file(taken).c_str(), 0444), 0);
    // A copy beside the files, since nobody may not reach the build folder.
    const std::string copy = dir.file("trainer");
    // copy_file carries the permissions over as well, so the copy can be executed without a
    // further chmod.
    std::filesystem::copy_file(program, copy);
    RunOptions options;
    options.input = "and\n";
    options.unprivileged = true;
    const RunResult result = testing_support::run_program(copy, dir.path(), options);
    EXPECT_EQ(result.out, prompt + "Runtime error 005 at " + location + ".\r\n");
    EXPECT_EQ(result.status, 5);
    // The refused open must not have emptied the file: its old three characters are still there.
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

// vystup.txt is replaced whole or not at all. Every reason it cannot be
// written is found right after the conversion, before any training: the
// set wraps its sums in epoch 2 and so warns as it trains, and a run that
// stops first says nothing but its explanation. On every failure the old
// result stays as it was and no other file is left in the folder.
TEST(FailurePaths, TheResultIsReplacedWholeOrNotAtAll) {
  const std::string wraps = "A 9728 1\r\nB 0 0\r\n";  // its weights repeat: status 1
  const std::string old = "the old result\r\n";
  std::string report;  // of a run in a folder of its own
  {
    TempDir dir;
    testing_support::write_file(dir.file("w.txt"), wraps);
    RunOptions options;
    options.input = "w\n";
    ASSERT_EQ(testing_support::run_program(PERCEPTRON_TRAINER, dir.path(), options).status, 1);
    report = read_file(dir.file("vystup.txt"));
  }
  auto write = [](const TempDir& dir, const std::string& name, const std::string& content,
                  int mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
    testing_support::write_file(dir.file(name), content);
    ::chmod(dir.file(name).c_str(), static_cast<mode_t>(mode));
  };
  auto link = [](const TempDir& dir, const std::string& target) {
    std::filesystem::create_symlink(target, dir.file("vystup.txt"));
  };
  // The folder takes no new file; the store already exists, so the run
  // still converts.
  auto closed_folder = [](const TempDir& dir) {
    testing_support::write_file(dir.file("w1.dat"), "");
    ::chmod(dir.file("w1.dat").c_str(), 0666);
    ::chmod(dir.path().c_str(), 0555);
  };
  const std::string refused = "Runtime error 005 at 0005:0001.\r\n";
  const struct {
    const char* what;
    std::function<void(const TempDir&)> setup;  // after w.txt is written
    int status;
    std::string out = {};                          // after the prompt
    std::string err = {};                          // checked when out is not empty
    std::map<std::string, std::string> left = {};  // names followed through links
    std::vector<std::string> folder;               // every name left in the folder
    std::optional<int> mode = std::nullopt;        // of what vystup.txt leads to
    bool unprivileged = false;
    // The files are another user's only when the test runs as root.
    bool needs_root = false;
  } cases[] = {
      {.what = "a directory",
       .setup =
           [](const TempDir& dir) { std::filesystem::create_directory(dir.file("vystup.txt")); },
       .status = 5,
       .out = refused,
       .err = "perceptron_trainer: vystup.txt: Is a directory\n",
       .left = {{"w1.dat", testing_support::bytes({0, 38, 1, 0, 0, 0, 1, 0})}},
       .folder = {"trainer", "vystup.txt", "w.txt", "w1.dat"}},
      {.what = "a read-only file",
       .setup = [&](const TempDir& dir) { write(dir, "vystup.txt", old, 0444); },
       .status = 5,
       .out = refused,
       .err = "perceptron_trainer: vystup.txt: Permission denied\n",
       .left = {{"vystup.txt", old}},
       .folder = {"trainer", "vystup.txt", "w.txt", "w1.dat"},
       .unprivileged = true},
      {.what = "a folder that takes no new file, an old result there",
       .setup =
           [&](const TempDir& dir) {
             write(dir, "vystup.txt", old, 0666);
             closed_folder(dir);
           },
       .status = 5,
       .out = refused,
       .err = "perceptron_trainer: vystup.txt: Permission denied (its folder takes no new file, "
              "which replacing it needs)\n",
       .left = {{"vystup.txt", old}},
       .folder = {"trainer", "vystup.txt", "w.txt", "w1.dat"},
       .unprivileged = true},
      {.what = "another user's result in a sticky folder",
       .setup =
           [&](const TempDir& dir) {
             write(dir, "vystup.txt", old, 0666);
             ::chmod(dir.path().c_str(), 01777);
           },
       .status = 5,
       .out = refused,
       .err = "perceptron_trainer: vystup.txt: Operation not permitted (another user's file in a "
              "sticky folder, which only its owner may replace)\n",
       .left = {{"vystup.txt", old}},
       .folder = {"trainer", "vystup.txt", "w.txt", "w1.dat"},
       .unprivileged = true,
       .needs_root = true},
      {.what = "a folder that takes no new file, no result yet",
       .setup = closed_folder,
       .status = 5,
       .out = refused,
       .err = "perceptron_trainer: vystup.txt: Permission denied\n",
       .folder = {"trainer", "w.txt", "w1.dat"},
       .unprivileged = true},
      {.what = "a symbolic link into a missing folder",
       .setup = [&](const TempDir& dir) { link(dir, "missing/r.txt"); },
       .status = 3,
       .out = "Runtime error 003 at 0005:0001.\r\n",
       .err = "perceptron_trainer: vystup.txt: No such file or directory\n",
       .folder = {"trainer", "vystup.txt", "w.txt", "w1.dat"}},
      {.what = "an old result, its mode kept",
       .setup = [&](const TempDir& dir) { write(dir, "vystup.txt", old, 0640); },
       .status = 1,
       .left = {{"vystup.txt", report}},
       .folder = {"trainer", "vystup.txt", "w.txt", "w1.dat"},
       .mode = 0640},
      {.what = "a symbolic link to an old result in another folder: the link stays",
       .setup =
           [&](const TempDir& dir) {
             write(dir, "out/r.txt", old, 0600);
             link(dir, "out/r.txt");
           },
       .status = 1,
       .left = {{"vystup.txt", report}, {"out/r.txt", report}},
       .folder = {"out", "trainer", "vystup.txt", "w.txt", "w1.dat"},
       .mode = 0600},
      {.what = "a symbolic link to nothing yet",
       .setup =
           [&](const TempDir& dir) {
             std::filesystem::create_directory(dir.file("out"));
             link(dir, "out/r.txt");
           },
       .status = 1,
       .left = {{"out/r.txt", report}},
       .folder = {"out", "trainer", "vystup.txt", "w.txt", "w1.dat"}},
      {.what = "a hard link: the other name keeps the old result",
       .setup =
           [&](const TempDir& dir) {
             write(dir, "vystup.txt", old);
             std::filesystem::create_hard_link(dir.file("vystup.txt"), dir.file("keep.txt"));
           },
       .status = 1,
       .left = {{"vystup.txt", report}, {"keep.txt", old}},
       .folder = {"keep.txt", "trainer", "vystup.txt", "w.txt", "w1.dat"}},
      {.what = "the named new file of a run killed just before its rename: removed, and only it",
       .setup =
           [&](const TempDir& dir) {
             write(dir, "vystup.txt", old);
             write(dir, ".vystup.txt.4242.17", "the new res");
             write(dir, ".vystup.txt.notes", "a user's own");
           },
       .status = 1,
       .left = {{"vystup.txt", report}, {".vystup.txt.notes", "a user's own"}},
       .folder = {".vystup.txt.notes", "trainer", "vystup.txt", "w.txt", "w1.dat"}},
      {.what = "a symbolic link to /dev/null, written through",
       .setup = [&](const TempDir& dir) { link(dir, "/dev/null"); },
       .status = 1,
       .left = {{"vystup.txt", ""}},
       .folder = {"trainer", "vystup.txt", "w.txt", "w1.dat"}},
      {.what = "a symbolic link to /dev/stdout, a pipe, written through",
       .setup = [&](const TempDir& dir) { link(dir, "/dev/stdout"); },
       .status = 1,
       .out = report,
       .err = "perceptron_trainer: warning: epoch 2, pattern 1 \"A\": the net input 94633984 "
              "overflows 16 bits and reads as 0; from here on the run no longer follows the "
              "perceptron rule and may never end (delta_trainer trains the same rule without that "
              "limit)\n",
       .folder = {"trainer", "vystup.txt", "w.txt", "w1.dat"}},
  };
  for (const auto& c : cases) {
    if (c.needs_root && ::geteuid() != 0) {
      continue;
    }
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    testing_support::write_file(dir.file("w.txt"), wraps);
    // A copy beside the files, since nobody may not reach the build folder.
    std::filesystem::copy_file(PERCEPTRON_TRAINER, dir.file("trainer"));
    c.setup(dir);
    const bool symlink = std::filesystem::is_symlink(dir.file("vystup.txt"));
    RunOptions options;
    options.input = "w\n";
    options.unprivileged = c.unprivileged;
    const RunResult result = testing_support::run_program(dir.file("trainer"), dir.path(), options);
    ::chmod(dir.path().c_str(), 0777);
    EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.err;
    EXPECT_EQ(result.out, PERCEPTRON_PROMPT + c.out) << c.what;
    if (!c.out.empty()) {
      EXPECT_EQ(result.err, c.err) << c.what;
    }
    for (const auto& [name, content] : c.left) {
      EXPECT_EQ(read_file(dir.file(name)), content) << c.what << ": " << name;
    }
    EXPECT_EQ(folder_names(dir.path()), c.folder) << c.what;
    EXPECT_EQ(std::filesystem::is_symlink(dir.file("vystup.txt")), symlink) << c.what;
    if (c.mode) {
      struct stat info {};
      ASSERT_EQ(::stat(dir.file("vystup.txt").c_str(), &info), 0) << c.what;
      EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(*c.mode)) << c.what;
    }
    if (std::filesystem::is_directory(dir.file("out"))) {
      EXPECT_EQ(folder_names(dir.path() / "out"), std::vector<std::string>{"r.txt"}) << c.what;
    }
  }
}

// An interrupt is handled differently from the termination and hang-up of the next test. There the
// status is 128 plus the signal's number; here it is 255, where that sum would be 130 for SIGINT,
// so the program ends itself with a code of its own.
TEST(FailurePaths, KeyboardInterruptAtThePromptEndsWith255AndNoMessage) {
  for (const auto& [program, prompt] :
       {std::pair{DELTA_TRAINER, DELTA_PROMPT}, std::pair{PERCEPTRON_TRAINER, PERCEPTRON_PROMPT}}) {
    TempDir dir;
    RunOptions options;
    // The whole prompt must have arrived before the interrupt goes out. Otherwise the signal could
    // hit a program that is still starting, and the output compared below might be empty.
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
    std::string out = {};  // after the prompt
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
  // The report for the single pattern "A 1 0". Its target is 0 and the weights start at 0, so the
  // first epoch changes nothing and training ends there. The two weights belong to the one input
  // and the bias.
  const std::string zero_report =
      "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
      "Vektor vah je = (0.00000000000 0.00000000000 )\r\n"
      "\r\n";
  const std::string zeros = "A 1 0\r\n";
  // The store of that pattern: input 1 and bias 1 as two 16-bit values, low byte first.
  const std::string zeros_store = testing_support::bytes({1, 0, 1, 0});
  // The typed line counts up to 8 characters for the text's name and 7 for the store's, which adds
  // a 1: abcdefgh gives abcdefgh.txt and abcdefg1.dat. Strings with a NUL byte are built with an
  // explicit length, since a literal alone would end at the NUL. Literals are split after \xfe and
  // \x9b because a following digit would be read as part of the hexadecimal escape. 2^64 + 1 would
  // wrap to 1 in 64 bits, so accepting it would store a wrong value unnoticed.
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

  // With 255 values on a line there are 255 weights, the bias's among them, and all stay 0 in this
  // set.
  const std::string wide_result = completed_result(1, 0, std::vector<int>(255, 0));
  // The text of 255 x 255 values must train here, although the delta trainer refuses pattern 130
  // of such a wide text with code 215. The limit on record numbers belongs to that program alone.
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
  // Both kinds of link are needed. A symbolic link leads to the text by its path, while a hard
  // link is a second name of the same file, which comparing resolved paths would miss.
  for (const bool symbolic : {true, false}) {
    TempDir dir;
    testing_support::write_file(dir.file("and.txt"), AND_TEXT);
    if (symbolic) {
      // The target is relative, so it is looked up in the link's own folder, and and1.dat leads to
      // the and.txt beside it.
      std::filesystem::create_symlink("and.txt", dir.file("and1.dat"));
    } else {
      std::filesystem::create_hard_link(dir.file("and.txt"), dir.file("and1.dat"));
    }
    // Both programs run one after the other in the same folder. That works because neither may
    // change anything: had the first erased the text, the second would fail as well.
    for (const auto& [program, prompt] : {std::pair{DELTA_TRAINER, DELTA_PROMPT},
                                          std::pair{PERCEPTRON_TRAINER, PERCEPTRON_PROMPT}}) {
      RunOptions options;
      options.input = "and\n";
      const RunResult result = testing_support::run_program(program, dir.path(), options);
      // Explanations start with the program's file name without its folder, so the expected text
      // is built from the path.
      const std::string name = std::filesystem::path(program).filename().string();
      EXPECT_EQ(result.out, prompt + "Runtime error 005 at 0003:0009.\r\n") << name;
      EXPECT_EQ(result.status, 5) << name;
      EXPECT_EQ(result.err, name +
                                ": and1.dat: is the training text and.txt itself, which creating "
                                "the pattern store would erase\n")
          << name;
      // The text is compared in full, because truncation through the link would leave an empty
      // file under an unchanged name.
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
          // Opening these fails by itself; they are told by their kind.
          {.what = "5: a socket as the training text",
           .typed = "s\n",
           .out = "Runtime error 005 at 0002:000C.\r\n",
           .status = 5,
           .err = "perceptron_trainer: s.txt: is a socket," + not_regular,
           .sockets = {"s.txt"},
           .absent = {"s1.dat", "vystup.txt"}},
          {.what = "5: a link to /dev/tty as the training text, a terminal or none",
           .typed = "t\n",
           .out = "Runtime error 005 at 0002:000C.\r\n",
           .status = 5,
           .err = "perceptron_trainer: t.txt: is a character device," + not_regular,
           .links = {{"t.txt", "/dev/tty"}},
           .absent = {"t1.dat", "vystup.txt"}},
      });

  // A store name that leads to anything but a regular file is refused
  // where the store is created, after the first pass, without waiting:
  // never opened, a FIFO would wait there for a reader for ever.
  const std::string store_not_regular =
      " not a regular file (the pattern store is written, then read back by position)\n";
  for (const auto& [program, prompt] :
       {std::pair{DELTA_TRAINER, DELTA_PROMPT}, std::pair{PERCEPTRON_TRAINER, PERCEPTRON_PROMPT}}) {
    const std::string name = std::filesystem::path(program).filename().string();
    RunOptions briefly;
    briefly.timeout = std::chrono::seconds(5);
    check_cases(program, prompt,
                {
                    {.what = "5: a FIFO as the store",
                     .files = {{"and.txt", AND_TEXT}},
                     .typed = "and\n",
                     .out = "Runtime error 005 at 0003:0001.\r\n",
                     .status = 5,
                     .options = briefly,
                     .err = name + ": and1.dat: is a FIFO," + store_not_regular,
                     .fifos = {"and1.dat"},
                     .absent = {"vystup.txt"}},
                    {.what = "5: a socket as the store",
                     .files = {{"and.txt", AND_TEXT}},
                     .typed = "and\n",
                     .out = "Runtime error 005 at 0003:0001.\r\n",
                     .status = 5,
                     .options = briefly,
                     .err = name + ": and1.dat: is a socket," + store_not_regular,
                     .sockets = {"and1.dat"},
                     .absent = {"vystup.txt"}},
                    {.what = "5: a link to /dev/null as the store",
                     .files = {{"and.txt", AND_TEXT}},
                     .typed = "and\n",
                     .out = "Runtime error 005 at 0003:0001.\r\n",
                     .status = 5,
                     .options = briefly,
                     .err = name + ": and1.dat: is a character device," + store_not_regular,
                     .links = {{"and1.dat", "/dev/null"}},
                     .absent = {"vystup.txt"}},
                    {.what = "201 in the first pass comes before a FIFO store",
                     .files = {{"and.txt", "A\t\r\n"}},
                     .typed = "and\n",
                     .out = "Runtime error 201 at 0002:000A.\r\n",
                     .status = 201,
                     .options = briefly,
                     .fifos = {"and1.dat"}},
                });
  }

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
    // A run that waits a second for its store says so once.
    const std::string name = std::filesystem::path(started.program).filename().string();
    const std::string store = started.typed == "s\n" ? "s1.dat" : "and1.dat";
    EXPECT_TRUE(started.result.err.empty() ||
                started.result.err ==
                    name + ": waiting for " + store + ", which another run is using\n")
        << what << "\n"
        << started.result.err;
    EXPECT_EQ(started.result.out,
              started.program == DELTA_TRAINER ? delta_alone.out : PERCEPTRON_PROMPT)
        << what;
  }
  const std::string result = read_file(dir.file("vystup.txt"));
  EXPECT_TRUE(result == s_result || result == and_result) << result;
  EXPECT_EQ(read_file(dir.file("s1.dat")), s_store);
}

// A run that waits for a store another run holds says so once on standard
// error after a second, terminal or not, and then goes on as if alone. A
// store name of 7 characters before "1.dat" is shared by every name that
// begins with them.
TEST(FailurePaths, ARunWaitingForItsStoreSaysSoOnce) {
  const struct {
    std::string program;
    std::string typed;
    std::string store;
    std::string err;
  } cases[] = {
      {DELTA_TRAINER, "and\n", "and1.dat",
       "delta_trainer: waiting for and1.dat, which another run is using\n"},
      {PERCEPTRON_TRAINER, "abcdefgh\n", "abcdefg1.dat",
       "perceptron_trainer: waiting for abcdefg1.dat, which another run is using (every name "
       "that begins with abcdefg gives this store)\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    testing_support::write_file(dir.file("and.txt"), AND_TEXT);
    testing_support::write_file(dir.file("abcdefgh.txt"), AND_TEXT);
    // Held as another run holds it, and let go after 1.5 seconds.
    const int held = ::open(dir.file(c.store).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::thread release([held] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      ::close(held);
    });
    RunOptions options;
    options.input = c.typed;
    const RunResult result = testing_support::run_program(c.program, dir.path(), options);
    release.join();
    EXPECT_EQ(result.status, 0) << c.typed;
    EXPECT_EQ(result.err, c.err) << c.typed;
    EXPECT_EQ(read_file(dir.file(c.store)), AND_STORE) << c.typed;
  }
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
    // Only entries of /proc whose names are all digits are processes.
    if (pid.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    // A process may have ended since the folder was listed, or its maps may be closed to this
    // user. The stream then gives no lines and the process counts as not mapping the file.
    std::ifstream maps(entry.path() / "maps");
    std::string line;
    while (std::getline(maps, line)) {
      // The path stands at the end of a line of maps, after a space. Comparing that space too
      // keeps a longer path with the same ending from matching. The kernel shows resolved paths,
      // so `path` must be canonical.
      if (line.ends_with(" " + path)) {
        return true;
      }
    }
  }
  return false;
}

TEST(FailurePaths, AStoreShortenedDuringTrainingStopsWith100) {
  // With pages of 4096 bytes, 60 · 61 · 2 = 7320 bytes take two pages. Cut to 0, both are gone and
  // a read is a bus error. Cut to 5000, the end lies in the second page, so both stay readable and
  // only the check of the length can notice. 255 · 61 · 2 = 31110 bytes take eight pages, of which
  // 15555 leaves four.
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
    // Runs the program beside the test, which has to cut the store in the meantime. `result`
    // belongs to this thread until the join below, and the timeout ends a run that fails to notice
    // the cut.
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
    // Looks every 5 ms for up to 4000 rounds, about the 20 seconds that the run itself is given.
    for (int i = 0; i < 4000 && !mapped_by_a_process(store); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An EXPECT, as is the check of truncate below: an ASSERT would leave the function with the
    // thread still joinable, and destroying such a thread ends the whole test program.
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

// A store shortened while the check before training reads it is told as
// shortened during the check: a set that no weights separate, whose check
// takes a while, and which is refused without training.
TEST(FailurePaths, AStoreShortenedDuringTheCheckIsToldSo) {
  std::mt19937 random(120);
  TempDir dir;
  testing_support::write_file(dir.file("h.txt"),
                              testing_support::training_text(testing_support::random_patterns(
                                  random, 120, 255, 32767, testing_support::Targets::random)));
  RunResult result;
  std::thread run([&] {
    RunOptions options;
    options.input = "h\n";
    options.timeout = std::chrono::seconds(20);
    result = testing_support::run_program(DELTA_TRAINER, dir.path(), options);
  });
  const std::string store = std::filesystem::canonical(dir.path()).string() + "/h1.dat";
  for (int i = 0; i < 4000 && !mapped_by_a_process(store); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(mapped_by_a_process(store));
  EXPECT_EQ(::truncate(store.c_str(), 30000), 0);
  run.join();
  EXPECT_EQ(result.status, 100) << result.err;
  EXPECT_EQ(result.out, DELTA_PROMPT + "Runtime error 100 at 0003:0006.\r\n");
  EXPECT_TRUE(
      result.err.ends_with("delta_trainer: h1.dat: shortened to 30000 bytes while the "
                           "check read it; it held 61710 bytes when the check began\n"))
      << result.err;
}

// What descriptor `fd` of process `pid` leads to, and its position, from
// /proc; an empty name when it is not open.
struct OpenFile {
  std::string name;
  // Stays -1 when the position could not be read, so comparing it with a buffer's size fails as it
  // should.
  long long position = -1;
};
OpenFile open_file_of(pid_t pid, int fd) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  // Reading the link fails when the descriptor is not open or the process is gone. Both give an
  // empty name, which the caller takes as "not open".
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
// blanks), the text is changed, and the run goes on. Rewritten in place,
// its first bytes read "A 1 1": pass 1 counted 2 values; pass 2 reads the
// label "B" of line 2 as a value, a byte that is fine as the text stands.
// Removed, it is not there for pass 2 to open.
TEST(FailurePaths, ATextChangedWhileItIsReadIsToldSo) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr off_t HOLE = off_t{8} << 20;
#else
  constexpr off_t HOLE = off_t{128} << 20;
#endif
  const struct {
    const char* what;
    std::function<void(const std::string& text)> change;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {.what = "rewritten in place",
       .change =
           [](const std::string& text) {
             std::fstream change(text, std::ios::binary | std::ios::in | std::ios::out);
             change << "A 1 1";
           },
       .status = 106,
       .out = "Runtime error 106 at 0002:0005.\r\n",
       .err = "delta_trainer: t.txt:2:1: \"B\" is not a whole number (the text changed while it "
              "was read)\n"},
      {.what = "removed",
       .change = [](const std::string& text) { ASSERT_EQ(::unlink(text.c_str()), 0); },
       .status = 2,
       .out = "Runtime error 002 at 0002:0002.\r\n",
       .err = "delta_trainer: t.txt: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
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
    c.change(text);
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_EQ(::waitpid(pid, &wait_status, 0), pid);
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), c.status);
    EXPECT_EQ(read_file(outputs.file("out")), DELTA_PROMPT + c.out);
    EXPECT_EQ(read_file(outputs.file("err")), c.err);
  }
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
  // Asks for one page, so that the pipe fills after few writes.
  ASSERT_GT(::fcntl(out[1], F_SETPIPE_SZ, 4096), 0);
  // The flag belongs to the open pipe end and not to the descriptor number, so the program's copy
  // on descriptor 1 is non-blocking as well.
  ASSERT_EQ(::fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
  std::size_t filled = 0;
  // Single bytes fill the pipe to the very last place. A longer write could be refused while some
  // room is left, and the program's first bytes might then still fit.
  while (::write(out[1], "x", 1) == 1) {
    ++filled;
  }
  // Tells a full pipe from any other reason for the failed write.
  ASSERT_EQ(errno, EAGAIN);

  // After the fork the parent closes its own writing end. Were it left open, the reading loop
  // below would wait for an end of input that cannot come.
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
  // Waits until the program sleeps in a kernel function with "poll" in its name, which is what
  // waiting for room looks like. A program that kept retrying in a loop would not show this and
  // would run into the deadline.
  while (kernel_wait_of(pid).find("poll") == std::string::npos) {
    // This waitpid already collects an ended program, so `ended` keeps the one further down from
    // asking for the same process again and failing.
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
  // Reading makes the room that the program waits for. The loop ends with 0 once the program has
  // ended and with it the last writing end is closed.
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  if (!ended) {
    ASSERT_EQ(::waitpid(pid, &wait_status, 0), pid);
  }
  ASSERT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(WEXITSTATUS(wait_status), 0);
  // Checked first because substr below throws when `filled` lies beyond the end of the text.
  ASSERT_GE(text.size(), filled);
  // The first character that is not a filler stands right after the last filler, so none was lost
  // and the program's output follows directly.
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
  // 2^31 + 5 = 2147483653, just above the largest signed 32-bit number, 2147483647. The "x" stands
  // at this offset; columns count from 1, so the explanation must name 2147483654. A 32-bit count
  // would have turned negative.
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
      ": not enough memory (see ulimit -v: a run needs about 6 MiB of address space, 19 MiB "
      "where the check before training needs its solvers, more while it checks a large set that "
      "no weights separate)\n";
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

// Stepping the address-space limit up, a page at a time, from below what
// loading the programs needs: every run ends as the loader fails (127), as
// a lack of memory (203, its message and explanation), or with the run's
// own answer, never aborted nor with another code, wherever the bands of
// each lie in this build. The steps begin a little below the first limit,
// in steps of 256 KiB, that the loader passes, and go on until the answer
// has come many times in a row.
TEST(FailurePaths, EveryAddressSpaceLimitEndsInAnAnswerOr203) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need more address space than the limits here";
#endif
  const std::string explanation =
      ": not enough memory (see ulimit -v: a run needs about 6 MiB of address space, 19 MiB "
      "where the check before training needs its solvers, more while it checks a large set that "
      "no weights separate)\n";
  const struct {
    std::string program;
    std::string name;
    std::vector<std::string> arguments;
    std::string typed;
  } runs[] = {
      {DELTA_TRAINER, "delta_trainer", {}, "and\n"},
      {PERCEPTRON_TRAINER, "perceptron_trainer", {}, "and\n"},
      {PERCEPTRON_TRAINER, "perceptron_trainer", {}, "xor\n"},
      {TRAINING_PLOT, "training_plot", {"--trace", "xor.txt"}, ""},
  };
  for (const auto& run : runs) {
    const std::string what = run.name + " " + run.typed + (run.arguments.empty() ? "" : "xor.txt");
    TempDir dir;
    testing_support::write_file(dir.file("and.txt"), AND_TEXT);
    testing_support::write_file(dir.file("xor.txt"), XOR_TEXT);
    RunOptions options;
    options.arguments = run.arguments;
    options.input = run.typed;
    const RunResult answer = testing_support::run_program(run.program, dir.path(), options);
    ASSERT_LE(answer.status, 1) << what << answer.err;
    rlim_t start = rlim_t{2} << 20;
    for (; start < (rlim_t{40} << 20); start += 256 << 10) {
      options.address_space_limit = start;
      if (testing_support::run_program(run.program, dir.path(), options).status != 127) {
        break;
      }
    }
    int loader = 0, short_of_memory = 0, answered = 0, in_a_row = 0;
    for (rlim_t limit = start - (256 << 10); limit < (rlim_t{40} << 20) && in_a_row < 64;
         limit += 4 << 10) {
      options.address_space_limit = limit;
      const RunResult result = testing_support::run_program(run.program, dir.path(), options);
      const std::string at = what + " under " + std::to_string(limit >> 10) + " KiB";
      in_a_row = result.status == answer.status && result.out == answer.out ? in_a_row + 1 : 0;
      if (result.status == 127) {
        EXPECT_FALSE(result.err.starts_with("test child")) << at;
        EXPECT_EQ(answered, 0) << at << ": the loader failed above an answer";
        ++loader;
      } else if (result.status == system::OUT_OF_MEMORY) {
        EXPECT_TRUE(result.out.ends_with("Runtime error 203 at 0007:0001.\r\n") ||
                    result.out.ends_with("Runtime error 203 at 0007:0002.\r\n") ||
                    result.out.ends_with("Runtime error 203 at 0003:0005.\r\n"))
            << at << ": " << result.out;
        EXPECT_EQ(result.err, run.name + explanation) << at;
        ++short_of_memory;
      } else {
        EXPECT_EQ(result.status, answer.status) << at << "\n" << result.err;
        EXPECT_EQ(result.out, answer.out) << at;
        ++answered;
      }
    }
    EXPECT_GT(loader, 0) << what << ": the steps start above what the loader needs";
    EXPECT_GT(short_of_memory, 0) << what;
    EXPECT_EQ(in_a_row, 64) << what << ": no steady answer below 40 MiB";
  }
}

}  // namespace trainers
