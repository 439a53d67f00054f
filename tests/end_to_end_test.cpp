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
          {.what = "the AND example",
           .files = {{"and.txt", AND_TEXT}},
           .typed = "and\n",
           .out = "V 6. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                  "Vektor vah je = (20.00000000000 10.00000000000 -20.00000000000 )\r\n"
                  "\r\n",
           .status = 0,
           .left = {{"and1.dat", AND_STORE}}},
          {.what = "all targets 0",
           .files = {{"zero.txt", "A 1 1 0\r\nB 0 1 0\r\n"}},
           .typed = "zero.txt\r\n",
           .out = "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                  "Vektor vah je = (0.00000000000 0.00000000000 0.00000000000 )\r\n"
                  "\r\n",
           .status = 0},
          {.what = "no patterns",
           .files = {{"none.txt", "\x1a 5\r\n"}},
           .typed = "none\n",
           .out = "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                  "Vektor vah je = (0.00000000000 )\r\n"
                  "\r\n",
           .status = 0,
           .left = {{"none1.dat", ""}}},
          {.what = "n = 1",
           .files = {{"one.txt", "A 1\r\nB 1\r\n"}},
           .typed = "one\n",
           .out = "V 2. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                  "Vektor vah je = (10.00000000000 )\r\n"
                  "\r\n",
           .status = 0,
           .left = {{"one1.dat", testing_support::bytes({1, 0, 1, 0})}}},
          {.what = "an eight-character name drops its eighth in the store name",
           .files = {{"abcdefgh.txt", "A 0 0\r\n"}},
           .typed = "abcdefghij\n",
           .out = "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                  "Vektor vah je = (0.00000000000 0.00000000000 )\r\n"
                  "\r\n",
           .status = 0,
           .left = {{"abcdefg1.dat", testing_support::bytes({0, 0, 1, 0})}}},
          {.what = "XOR never ends: the weights repeat",
           .files = {{"xor.txt", XOR_TEXT}},
           .typed = "xor\n",
           .out =
               "Po 4. pruchodu trenovaci davkou se vahy opakuji (perioda 1 pruchodu), trenovani by "
               "nikdy neskoncilo.\r\n"
               "Vektor vah je = (-10.00000000000 0.00000000000 10.00000000000 )\r\n"
               "\r\n",
           .status = 1,
           .left = {{"xor1.dat", AND_STORE}}},
          {.what = "a target of 2 is refused before training",
           .files = {{"two.txt", "A 1 1 0\r\nB 1 0 2\r\nC 0 0 7\r\n"}},
           .typed = "two\n",
           .out = "Vzor 2 ma pozadovany vystup 2, ktery neni 0 ani 1, trenovani by nikdy "
                  "neskoncilo.\r\n"
                  "\r\n",
           .status = 1,
           .left = {{"two1.dat", testing_support::bytes(
                                     {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0})}}},
          {.what = "a negative target is refused too",
           .files = {{"neg.txt", "A 1 -1\r\n"}},
           .typed = "neg\n",
           .out = "Vzor 1 ma pozadovany vystup -1, ktery neni 0 ani 1, trenovani by nikdy "
                  "neskoncilo.\r\n"
                  "\r\n",
           .status = 1},
      });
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

  check_cases(PERCEPTRON_TRAINER, PERCEPTRON_PROMPT,
              {
                  {.what = "the AND example",
                   .files = {{"and.txt", AND_TEXT}},
                   .typed = "and\n",
                   .out = "",
                   .status = 0,
                   .left = {{"and1.dat", AND_STORE},
                            {"vystup.txt",
                             "V 6. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                             "Vektor vah byl zmenen 10 krat.\r\n"
                             "Vektor vah je = (2 1 -2 )\r\n"
                             "\r\n"}}},
                  {.what = "all targets 0",
                   .files = {{"zero.txt", "A 1 1 0\r\nB 0 1 0\r\n"}},
                   .typed = "zero\n",
                   .out = "",
                   .status = 0,
                   .left = {{"vystup.txt",
                             "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                             "Vektor vah byl zmenen 0 krat.\r\n"
                             "Vektor vah je = (0 0 0 )\r\n"
                             "\r\n"}}},
                  {.what = "no patterns",
                   .files = {{"none.txt", "\x1a 5\r\n"}},
                   .typed = "none\n",
                   .out = "",
                   .status = 0,
                   .left = {{"none1.dat", ""},
                            {"vystup.txt",
                             "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                             "Vektor vah byl zmenen 0 krat.\r\n"
                             "Vektor vah je = (0 )\r\n"
                             "\r\n"}}},
                  {.what = "a target of 2 trains normally",
                   .files = {{"two.txt", "A 1 1 2\r\nB 1 0 1\r\n"}},
                   .typed = "two\n",
                   .out = "",
                   .status = 0,
                   .left = {{"vystup.txt",
                             "V 2. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                             "Vektor vah byl zmenen 1 krat.\r\n"
                             "Vektor vah je = (1 0 1 )\r\n"
                             "\r\n"}}},
                  // Epoch 1 corrects to (200, 1); epoch 2 reads 200 * 200 + 1 = 40001
                  // as -25535 and corrects to (400, 2); epoch 3 reads 80002 as 14466.
                  {.what = "a wrapping net input",
                   .files = {{"wrap.txt", "A 200 1\r\n"}},
                   .typed = "wrap\n",
                   .out = "",
                   .status = 0,
                   .left = {{"vystup.txt",
                             "V 3. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                             "Vektor vah byl zmenen 2 krat.\r\n"
                             "Vektor vah je = (400 2 )\r\n"
                             "\r\n"}}},
                  {.what = "values beyond 16 bits keep their low 16 bits",
                   .files = {{"big.txt", "LONGLABEL 65537 1\r\n"}},
                   .typed = "big\n",
                   .out = "",
                   .status = 0,
                   .left = {{"big1.dat", testing_support::bytes({1, 0, 1, 0})}}},
                  {.what = "patterns beyond record 32767 load correctly",
                   .files = {{"wide.txt", testing_support::training_text(wide)}},
                   .typed = "wide\n",
                   .out = "",
                   .status = 0,
                   .left = {{"vystup.txt", wide_result}}},
                  {.what = "XOR never ends: the weights repeat",
                   .files = {{"xor.txt", XOR_TEXT}},
                   .typed = "xor\n",
                   .out = "",
                   .status = 1,
                   .left = {{"xor1.dat", AND_STORE},
                            {"vystup.txt",
                             "Po 4. pruchodu trenovaci davkou se vahy opakuji (perioda 1 "
                             "pruchodu), trenovani by "
                             "nikdy neskoncilo.\r\n"
                             "Vektor vah byl zmenen 13 krat.\r\n"
                             "Vektor vah je = (-1 0 1 )\r\n"
                             "\r\n"}}},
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

}  // namespace
