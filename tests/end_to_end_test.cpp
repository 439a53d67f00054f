// Whole runs of delta_trainer and perceptron_trainer, each in a fresh folder:
// every byte of standard output, the exit status and the files left behind.
#include "tests/end_to_end.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

using namespace end_to_end;

TEST(DeltaTrainer, WholeRuns) {
  check_cases(
      DELTA_TRAINER, DELTA_PROMPT,
      {
          {"the AND example",
           {{"and.txt", AND_TEXT}},
           "and\n",
           "V 6. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
           "Vektor vah je = (20.00000000000 10.00000000000 -20.00000000000 )\r\n"
           "\r\n",
           0,
           {{"and1.dat", AND_STORE}}},
          {"all targets 0",
           {{"zero.txt", "A 1 1 0\r\nB 0 1 0\r\n"}},
           "zero.txt\r\n",
           "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
           "Vektor vah je = (0.00000000000 0.00000000000 0.00000000000 )\r\n"
           "\r\n",
           0,
           {}},
          {"no patterns",
           {{"none.txt", "\x1a 5\r\n"}},
           "none\n",
           "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
           "Vektor vah je = (0.00000000000 )\r\n"
           "\r\n",
           0,
           {{"none1.dat", ""}}},
          {"n = 1",
           {{"one.txt", "A 1\r\nB 1\r\n"}},
           "one\n",
           "V 2. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
           "Vektor vah je = (10.00000000000 )\r\n"
           "\r\n",
           0,
           {{"one1.dat", testing_support::bytes({1, 0, 1, 0})}}},
          {"an eight-character name drops its eighth in the store name",
           {{"abcdefgh.txt", "A 0 0\r\n"}},
           "abcdefghij\n",
           "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
           "Vektor vah je = (0.00000000000 0.00000000000 )\r\n"
           "\r\n",
           0,
           {{"abcdefg1.dat", testing_support::bytes({0, 0, 1, 0})}}},
          {"XOR never ends: the weights repeat",
           {{"xor.txt", XOR_TEXT}},
           "xor\n",
           "Po 4. pruchodu trenovaci davkou se vahy opakuji (perioda 1 pruchodu), trenovani by "
           "nikdy neskoncilo.\r\n"
           "Vektor vah je = (-10.00000000000 0.00000000000 10.00000000000 )\r\n"
           "\r\n",
           1,
           {{"xor1.dat", AND_STORE}}},
          {"a target of 2 is refused before training",
           {{"two.txt", "A 1 1 0\r\nB 1 0 2\r\nC 0 0 7\r\n"}},
           "two\n",
           "Vzor 2 ma pozadovany vystup 2, ktery neni 0 ani 1, trenovani by nikdy neskoncilo.\r\n"
           "\r\n",
           1,
           {{"two1.dat",
             testing_support::bytes({1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0})}}},
          {"a negative target is refused too",
           {{"neg.txt", "A 1 -1\r\n"}},
           "neg\n",
           "Vzor 1 ma pozadovany vystup -1, ktery neni 0 ani 1, trenovani by nikdy neskoncilo.\r\n"
           "\r\n",
           1,
           {}},
          {"a missing training text", {}, "and\n", "Runtime error 002 at 0002:0001.\r\n", 2, {}},
          {"a label too long",
           {{"long.txt", "ABCDEF 1 0\r\n"}},
           "long\n",
           "Runtime error 201 at 0002:0007.\r\n",
           201,
           {}},
          {"a malformed value keeps what was stored",
           {{"bad.txt", "A 1 0\r\nB 1 x\r\n"}},
           "bad\n",
           "Runtime error 106 at 0002:0005.\r\n",
           106,
           {{"bad1.dat", testing_support::bytes({1, 0, 1, 0, 1, 0})}}},
          {"a pattern beyond record 32767",
           {{"wide.txt", wide_text(255, 130)}},
           "wide\n",
           "Runtime error 215 at 0003:0007.\r\n",
           215,
           {}},
      });
}

TEST(DeltaTrainer, ExplainsARunTimeErrorOnStandardError) {
  TempDir dir;
  testing_support::write_file(dir.file("and.txt"), "A 0 0 0\nB 0 1 0\n");
  RunOptions options;
  options.input = "and\n";
  const RunResult result = testing_support::run_program(DELTA_TRAINER, dir.path(), options);
  EXPECT_EQ(result.status, 106);
  EXPECT_EQ(result.err,
            "delta_trainer: and.txt:2:1: \"B\" is not a whole number (the first line ends with a "
            "line feed alone; training texts need CR LF line ends)\n");
}

TEST(PerceptronTrainer, WholeRuns) {
  std::vector<int> wide_weights(255, 0);
  wide_weights[0] = 1;
  const std::string wide_result = completed_result(3, 2, wide_weights);
  // 200 patterns of 255 values: only the last one, which starts at record
  // 199 * 255 = 50745, has a first input of 1 and a target of 1.
  std::vector<Pattern> wide(200, Pattern{std::vector<int>(254, 0), 0});
  wide.back() = Pattern{std::vector<int>(254, 0), 1};
  wide.back().inputs[0] = 1;

  check_cases(
      PERCEPTRON_TRAINER, PERCEPTRON_PROMPT,
      {
          {"the AND example",
           {{"and.txt", AND_TEXT}},
           "and\n",
           "",
           0,
           {{"and1.dat", AND_STORE},
            {"vystup.txt",
             "V 6. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
             "Vektor vah byl zmenen 10 krat.\r\n"
             "Vektor vah je = (2 1 -2 )\r\n"
             "\r\n"}}},
          {"all targets 0",
           {{"zero.txt", "A 1 1 0\r\nB 0 1 0\r\n"}},
           "zero\n",
           "",
           0,
           {{"vystup.txt",
             "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
             "Vektor vah byl zmenen 0 krat.\r\n"
             "Vektor vah je = (0 0 0 )\r\n"
             "\r\n"}}},
          {"no patterns",
           {{"none.txt", "\x1a 5\r\n"}},
           "none\n",
           "",
           0,
           {{"none1.dat", ""},
            {"vystup.txt",
             "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
             "Vektor vah byl zmenen 0 krat.\r\n"
             "Vektor vah je = (0 )\r\n"
             "\r\n"}}},
          {"a target of 2 trains normally",
           {{"two.txt", "A 1 1 2\r\nB 1 0 1\r\n"}},
           "two\n",
           "",
           0,
           {{"vystup.txt",
             "V 2. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
             "Vektor vah byl zmenen 1 krat.\r\n"
             "Vektor vah je = (1 0 1 )\r\n"
             "\r\n"}}},
          // Epoch 1 corrects to (200, 1); epoch 2 reads 200 * 200 + 1 = 40001
          // as -25535 and corrects to (400, 2); epoch 3 reads 80002 as 14466.
          {"a wrapping net input",
           {{"wrap.txt", "A 200 1\r\n"}},
           "wrap\n",
           "",
           0,
           {{"vystup.txt",
             "V 3. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
             "Vektor vah byl zmenen 2 krat.\r\n"
             "Vektor vah je = (400 2 )\r\n"
             "\r\n"}}},
          {"values beyond 16 bits keep their low 16 bits",
           {{"big.txt", "LONGLABEL 65537 1\r\n"}},
           "big\n",
           "",
           0,
           {{"big1.dat", testing_support::bytes({1, 0, 1, 0})}}},
          {"patterns beyond record 32767 load correctly",
           {{"wide.txt", testing_support::training_text(wide)}},
           "wide\n",
           "",
           0,
           {{"vystup.txt", wide_result}}},
          {"XOR never ends: the weights repeat",
           {{"xor.txt", XOR_TEXT}},
           "xor\n",
           "",
           1,
           {{"xor1.dat", AND_STORE},
            {"vystup.txt",
             "Po 4. pruchodu trenovaci davkou se vahy opakuji (perioda 1 pruchodu), trenovani by "
             "nikdy neskoncilo.\r\n"
             "Vektor vah byl zmenen 13 krat.\r\n"
             "Vektor vah je = (-1 0 1 )\r\n"
             "\r\n"}}},
          {"a missing training text", {}, "and\n", "Runtime error 002 at 0002:0001.\r\n", 2, {}},
          {"a label that runs into the end",
           {{"cut.txt", "A 1 0\r\nB"}},
           "cut\n",
           "Runtime error 201 at 0002:0008.\r\n",
           201,
           {}},
      });
}

TEST(PerceptronTrainer, ASecondRunReplacesTheFirstResult) {
  TempDir dir;
  testing_support::write_file(dir.file("and.txt"), AND_TEXT);
  testing_support::write_file(dir.file("or.txt"), "A 0 0 0\r\nB 0 1 1\r\nC 1 0 1\r\nD 1 1 1\r\n");
  RunOptions options;
  options.input = "and\n";
  ASSERT_EQ(testing_support::run_program(PERCEPTRON_TRAINER, dir.path(), options).status, 0);
  options.input = "or\n";
  ASSERT_EQ(testing_support::run_program(PERCEPTRON_TRAINER, dir.path(), options).status, 0);
  EXPECT_EQ(read_file(dir.file("vystup.txt")),
            "V 4. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
            "Vektor vah byl zmenen 4 krat.\r\n"
            "Vektor vah je = (1 1 0 )\r\n"
            "\r\n");
}

TEST(PerceptronTrainer, AResultFileTakenByADirectoryStopsWith5) {
  TempDir dir;
  testing_support::write_file(dir.file("and.txt"), AND_TEXT);
  std::filesystem::create_directory(dir.path() / "vystup.txt");
  RunOptions options;
  options.input = "and\n";
  const RunResult result = testing_support::run_program(PERCEPTRON_TRAINER, dir.path(), options);
  EXPECT_EQ(result.out, PERCEPTRON_PROMPT + "Runtime error 005 at 0005:0001.\r\n");
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(read_file(dir.file("and1.dat")), AND_STORE);
}

}  // namespace
