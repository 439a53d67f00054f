// Whole runs of delta_trainer and perceptron_trainer, each in a fresh folder:
// every byte of standard output, the exit status and the files left behind.
#include "tests/end_to_end.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/family_sets.h"

namespace trainers {

namespace {

using namespace end_to_end;

// The text of a chain of `inputs` inputs (testing_support::chain_patterns).
std::string chain_text(int inputs) {
  // A chain has one link fewer than inputs: chain_text(21) is the chain of 20 links, and
  // chain_text(3) the one of 2 links, which trains four weights, the bias included.
  return testing_support::training_text(testing_support::chain_patterns(inputs));
}

// A run interrupted once standard error shows `text`.
RunOptions interrupted_after_warning(const std::string& text) {
  // Fields not set here keep their defaults. The typed line need not be given, because run_case
  // fills in options.input from the case.
  RunOptions options;
  // The text has to come from the last part of the warning. An interrupt sent after an earlier
  // part could cut the line short, and the case compares all of standard error.
  options.wait_for = text;
  // The warning goes to standard error, so waiting on standard output, which holds nothing but the
  // prompt in this case, would not see it.
  options.wait_in_errors = true;
  // The run would train on for longer than a test can wait, so it is ended from outside. The case
  // then expects status 255 and no result after the prompt.
  options.at_text = RunOptions::Action::interrupt;
  return options;
}

// The name is cut at its first dot and to eight characters: abcdefghij reads abcdefgh.txt, and the
// store keeps seven of them, abcdefg1.dat. Status 0 means that the training ended, 1 that the set
// was refused. The store is written before the refusal, so the refused sets leave one too. Where
// several targets are neither 0 nor 1, the first is named: pattern 2 with target 2, not pattern 3
// with 7.
TEST(DeltaTrainer, WholeRuns) {
  // The stores hold each value in two bytes, low byte first, with 1 in the place of the target:
  // line C 1 0 0 becomes 1 0 0 0 1 0. This is why AND and XOR share AND_STORE. XOR is refused
  // because patterns 2 and 3 add up to (1, 1, 2) with the bias, and so do 1 and 4: one sum must be
  // above 0 and the other must not. A case without an err text leaves standard error unchecked.
  check_cases(DELTA_TRAINER, DELTA_PROMPT,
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
                  {.what = "XOR is refused before training: no weights separate it",
                   .files = {{"xor.txt", XOR_TEXT}},
                   .typed = "xor\n",
                   .out = "Vzory 1, 2, 3 a 4 nelze oddelit zadnym vektorem vah, trenovani by nikdy "
                          "neskoncilo.\r\n"
                          "\r\n",
                   .status = 1,
                   .left = {{"xor1.dat", AND_STORE}}},
                  {.what = "n = 1: a target 1 and a target 0 on the bias alone",
                   .files = {{"one.txt", "A 0\r\nB 1\r\nC 0\r\n"}},
                   .typed = "one\n",
                   .out = "Vzory 1 a 2 nelze oddelit zadnym vektorem vah, trenovani by nikdy "
                          "neskoncilo.\r\n"
                          "\r\n",
                   .status = 1,
                   .left = {{"one1.dat", testing_support::bytes({1, 0, 1, 0, 1, 0})}}},
                  {.what = "a target of 2 is refused before training",
                   .files = {{"two.txt", "A 1 1 0\r\nB 1 0 2\r\nC 0 0 7\r\n"}},
                   .typed = "two\n",
                   .out = "Vzor 2 ma pozadovany vystup 2, ktery neni 0 ani 1, trenovani by nikdy "
                          "neskoncilo.\r\n"
                          "\r\n",
                   .status = 1,
                   .left = {{"two1.dat", testing_support::bytes({1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0,
                                                                 0, 0, 0, 0, 1, 0})}}},
                  {.what = "a negative target is refused too",
                   .files = {{"neg.txt", "A 1 -1\r\n"}},
                   .typed = "neg\n",
                   .out = "Vzor 1 ma pozadovany vystup -1, ktery neni 0 ani 1, trenovani by nikdy "
                          "neskoncilo.\r\n"
                          "\r\n",
                   .status = 1},
                  // Training goes on as ever, until interrupted.
                  {.what = "a chain of 20 links needs weights beyond where doubles are exact",
                   .files = {{"chain.txt", chain_text(21)}},
                   .typed = "chain\n",
                   .out = "",
                   .status = 255,
                   .options = interrupted_after_warning("corrections\n"),
                   .err = "delta_trainer: warning: the weights that separate the patterns lie "
                          "beyond 2^53, where its arithmetic is exact: some weight must reach "
                          "2^303, which takes at least 2^284 corrections\n"},
              });
}

// The warning of the first wrap of the 16-bit sums: `what` wrapped in
// pattern `k` of epoch `epoch`.
std::string wrap_warning(int epoch, int k, const std::string& label, const std::string& what) {
  // Builds the complete line, program name and line feed included, because the cases compare
  // standard error byte for byte. Epochs and patterns count from 1. The label is inserted as
  // given, so a caller passes it in its printed form: a byte 0x1B at its end is expected as the
  // four characters \x1b.
  return "perceptron_trainer: warning: epoch " + std::to_string(epoch) + ", pattern " +
         std::to_string(k) + " \"" + label + "\": " + what +
         "; from here on the run no longer follows the perceptron rule and may never end "
         "(delta_trainer trains the same rule without that limit)\n";
}

// The result goes to vystup.txt, so standard output holds just the prompt. The step is 1 where
// delta_trainer's is 10: AND takes the same six epochs and ends at (2, 1, -2), a tenth of (20, 10,
// -20). Its 10 corrections are 1, 3, 3, 2 and 1 in the first five epochs. A target other than 0 or
// 1 does not stop this program; such a pattern is passed over, so in two.txt only B is corrected,
// once, to (1, 0, 1).
TEST(PerceptronTrainer, WholeRuns) {
  // 254 inputs and the bias. The first weight ends at 1 and all others, the bias included, at 0.
  std::vector<int> wide_weights(255, 0);
  wide_weights[0] = 1;
  // Epoch 1 finds only the last pattern wrong and sets the first weight and the bias to 1. In
  // epoch 2 the first pattern, all zeros with target 0, now fires through the bias and takes it
  // back to 0. Epoch 3 is clean, which makes three epochs and two corrections.
  const std::string wide_result = completed_result(3, 2, wide_weights);
  // 200 patterns of 255 values: only the last one, which starts at record
  // 199 * 255 = 50745, has a first input of 1 and a target of 1.
  std::vector<Pattern> wide(200, Pattern{std::vector<int>(254, 0), 0});
  // The other 199 patterns have zero inputs and target 0, so a zero bias weight is enough for
  // them.
  wide.back() = Pattern{std::vector<int>(254, 0), 1};
  // This input sits at record 50745, which a signed 16-bit index would read as -14791. If the
  // pattern were loaded from the wrong place, its input of 1 would be lost, and the weights and
  // counts would differ.
  wide.back().inputs[0] = 1;

  // Sums wrap modulo 65536 into -32768 ... 32767. In the run ending at (600, 200, 2), A gives
  // 160002, read as 28930, and B 200002, read as 3394, so both fire; C's 120002 reads as -11070
  // and D's 42002 as -23534, so both stay off and the run ends. In the repeating run, 128 steps of
  // 9728 make 19 * 65536, hence the period. Two corrections in each of 255 epochs give 510, and
  // 255 * 9728 reads as -9728.
  check_cases(
      PERCEPTRON_TRAINER, PERCEPTRON_PROMPT,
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
                     "\r\n"}},
           .err = wrap_warning(2, 1, "A",
                               "the net input 40001 overflows 16 bits and reads as "
                               "-25535")},
          // The last weight must exceed 32767 * 32768; the wrapped sums end
          // the run all the same.
          {.what = "a chain of 2 links needs weights beyond 16 bits",
           .files = {{"chain.txt", chain_text(3)}},
           .typed = "chain\n",
           .out = "",
           .status = 0,
           .left = {{"vystup.txt",
                     "V 198837. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                     "Vektor vah byl zmenen 478109 krat.\r\n"
                     "Vektor vah je = (20866 -11907 -14411 -6447 )\r\n"
                     "\r\n"}},
           .err = "perceptron_trainer: warning: no weights of 16 bits separate the "
                  "patterns, so the run can end only through wrapped sums\n" +
                  wrap_warning(2, 3, "P3",
                               "the net input 1073577992 overflows 16 bits and reads "
                               "as -32760") +
                  "perceptron_trainer: warning: these weights separate the patterns "
                  "only in 16-bit arithmetic; in whole numbers 1 pattern gets the wrong "
                  "output: P3 (3)\n"},
          // The weights hold only because the sums wrap: in whole numbers
          // C and D give 120002 and 42002, output 1 against target 0.
          {.what = "a run ended after a wrap by weights that fail in whole numbers",
           .files = {{"w.txt", "A 200 200 1\r\nB 300 100 1\r\nC 100 300 0\r\nD 50 60 0\r\n"}},
           .typed = "w\n",
           .out = "",
           .status = 0,
           .left = {{"vystup.txt", completed_result(3, 4, {600, 200, 2})}},
           .err = wrap_warning(2, 2, "B",
                               "the net input 100001 overflows 16 bits and reads as "
                               "-31071") +
                  "perceptron_trainer: warning: these weights separate the patterns "
                  "only in 16-bit arithmetic; in whole numbers 2 patterns get the wrong "
                  "output: C (3), D (4)\n"},
          {.what = "one pattern wrong in whole numbers",
           .files = {{"w.txt", "A 300 1\r\nB 100 0\r\n"}},
           .typed = "w\n",
           .out = "",
           .status = 0,
           .left = {{"vystup.txt", completed_result(3, 3, {500, 1})}},
           .err = wrap_warning(2, 1, "A",
                               "the net input 60000 overflows 16 bits and reads as "
                               "-5536") +
                  "perceptron_trainer: warning: these weights separate the patterns "
                  "only in 16-bit arithmetic; in whole numbers 1 pattern gets the wrong "
                  "output: B (2)\n"},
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
          {.what = "XOR is refused before training: no weights separate it",
           .files = {{"xor.txt", XOR_TEXT}, {"vystup.txt", "an earlier result"}},
           .typed = "xor\n",
           .out = "",
           .status = 1,
           .left = {{"xor1.dat", AND_STORE},
                    {"vystup.txt",
                     "Vzory 1, 2, 3 a 4 nelze oddelit zadnym vektorem vah, trenovani by "
                     "nikdy neskoncilo.\r\n"
                     "\r\n"}}},
          // Pattern 2's target of 2 is never corrected and does not count:
          // 1 and 3 have the same inputs and targets 1 and 0.
          {.what = "a target of 2 is left out of the conflict",
           .files = {{"two.txt", "A 1 1 1\r\nB 0 0 2\r\nC 1 1 0\r\n"}},
           .typed = "two\n",
           .out = "",
           .status = 1,
           .left = {{"vystup.txt",
                     "Vzory 1 a 3 nelze oddelit zadnym vektorem vah, trenovani by "
                     "nikdy neskoncilo.\r\n"
                     "\r\n"}}},
          // w = (1, 0) separates the two, but 9728 * 9728 = 1444 * 65536 reads
          // as 0 in 16 bits: pattern A is corrected in every epoch, B undoes
          // the bias, and w1 grows by 9728 modulo 65536, with period 128.
          {.what = "a separable set whose 16-bit sums wrap for ever: the weights repeat",
           .files = {{"cyc.txt", "A 9728 1\r\nB 0 0\r\n"}},
           .typed = "cyc\n",
           .out = "",
           .status = 1,
           .left = {{"vystup.txt",
                     "Po 255. pruchodu trenovaci davkou se vahy opakuji (perioda 128 "
                     "pruchodu), trenovani by nikdy neskoncilo.\r\n"
                     "Vektor vah byl zmenen 510 krat.\r\n"
                     "Vektor vah je = (-9728 0 )\r\n"
                     "\r\n"}},
           .err = wrap_warning(2, 1, "A",
                               "the net input 94633984 overflows 16 bits and reads as "
                               "0")},
          // w = (0, 1, 1) separates the two; B's correction takes w2 from 0
          // to 32768, which reads as -32768, and the weights then repeat.
          {.what = "a correction that wraps a weight",
           .files = {{"ww.txt", "A 0 0 1\r\nLONGLABEL\x1b 0 -32768 0\r\n"}},
           .typed = "ww\n",
           .out = "",
           .status = 1,
           .left = {{"vystup.txt",
                     "Po 3. pruchodu trenovaci davkou se vahy opakuji (perioda 2 "
                     "pruchodu), trenovani by nikdy neskoncilo.\r\n"
                     "Vektor vah byl zmenen 6 krat.\r\n"
                     "Vektor vah je = (0 -32768 0 )\r\n"
                     "\r\n"}},
           .err = wrap_warning(1, 2, "LONGLABEL\\x1b",
                               "the correction takes w2 to 32768, which overflows 16 "
                               "bits and reads as -32768")},
      });
}

// Both runs share one folder, so the second finds vystup.txt already there. Its result is two
// bytes shorter than the first, so writing over the old text without emptying the file would leave
// a tail behind.
TEST(PerceptronTrainer, ASecondRunReplacesTheFirstResult) {
  TempDir dir;
  // Both texts are there from the start, so the typed name alone decides which one a run reads.
  testing_support::write_file(dir.file("and.txt"), AND_TEXT);
  testing_support::write_file(dir.file("or.txt"), "A 0 0 0\r\nB 0 1 1\r\nC 1 0 1\r\nD 1 1 1\r\n");
  // One options object serves both runs; only the typed line changes between them.
  RunOptions options;
  options.input = "and\n";
  // The test stops unless this run succeeds, since without a first result there would be nothing
  // to replace.
  ASSERT_EQ(testing_support::run_program(PERCEPTRON_TRAINER, dir.path(), options).status, 0);
  options.input = "or\n";
  ASSERT_EQ(testing_support::run_program(PERCEPTRON_TRAINER, dir.path(), options).status, 0);
  // OR corrects B in epoch 1, A and C in epoch 2 and A again in epoch 3, four corrections in all.
  // Epoch 4 is clean and leaves (1, 1, 0). Comparing the whole file, not just its beginning, is
  // what shows a leftover of AND's result.
  EXPECT_EQ(read_file(dir.file("vystup.txt")),
            "V 4. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
            "Vektor vah byl zmenen 4 krat.\r\n"
            "Vektor vah je = (1 1 0 )\r\n"
            "\r\n");
}

// The check's peak memory on the densest sets the format allows that no
// weights separate: 254 inputs of 16-bit values, where GLPK's program and
// the factors of its bases are largest; and on a chain of 120 links, whose
// exact simplex works with numbers of some 1,800 bits (16.6 MiB when
// it kept its basis inverse in them). The whole run, libraries included,
// stays within 16 MiB of resident memory. The sanitizers' shadow memory
// counts in the resident set, so their builds skip this.
TEST(PerceptronTrainer, TheCheckOfTheHardestSetsStaysWithin16MiB) {
#if defined(__SANITIZE_ADDRESS__)
  // GTEST_SKIP returns from the test, so the code below is still compiled in such a build but does
  // not run. The macro tested above is the one GCC defines under -fsanitize=address.
  GTEST_SKIP() << "the sanitizers' shadow memory counts in the resident set";
#endif
  // Each row names a generator of sets with its parameters, so that the large texts need not be
  // kept with the tests. The fixed seed makes the sets, and with them the memory needed, the same
  // in every run.
  const struct {
    const char* what;
    const char* family;
    // What the numbers mean depends on the family. For the chain, 121 inputs make the 120 links,
    // and 133 random patterns are added to them.
    std::vector<int> sizes;
    std::uint32_t seed;
  } sets[] = {
      {"one conflict of all 255 patterns", "null_signs", {253}, 1},
      {"near pairs", "near_pairs", {253, 127, 255}, 2},
      {"a chain of 120 links among 133 random patterns", "chain", {121, 133, 32767}, 1},
  };
  for (const auto& set : sets) {
    // family_set returns an optional, which is tested before it is dereferenced for the text, so a
    // row that yields no set stops the test with the row's name.
    const std::optional<std::vector<Pattern>> patterns =
        testing_support::family_set(set.family, set.sizes, set.seed);
    ASSERT_TRUE(patterns) << set.what;
    // A fresh folder for each set, so that the vystup.txt read below can only come from this run.
    TempDir dir;
    testing_support::write_file(dir.file("dense.txt"), testing_support::training_text(*patterns));
    // No wait or interrupt is set: the run must come to its end by itself, through the refusal.
    RunOptions options;
    options.input = "dense\n";
    // The peak is that of the whole child process, with reading the text, writing the store and
    // the check all included. The size of the test program itself does not count.
    const RunResult result = testing_support::run_program(PERCEPTRON_TRAINER, dir.path(), options);
    // Status 1 shows that the check came to its verdict. Without it, a run that failed early would
    // stay within the memory limit and seem to pass. Standard error is added to the message to
    // tell why a run ended otherwise.
    EXPECT_EQ(result.status, 1) << set.what << "\n" << result.err;
    // Just the end of the text is compared, because the list of conflicting patterns before it
    // differs from set to set. This end also tells the refusal apart from the report of repeating
    // weights, which ends in the same last words but lacks the part about separating.
    EXPECT_TRUE(
        read_file(dir.file("vystup.txt"))
            .ends_with("nelze oddelit zadnym vektorem vah, trenovani by nikdy neskoncilo.\r\n\r\n"))
        << set.what;
    // The peak is in KiB, so 16 MiB is 16 * 1024 = 16384. EXPECT lets the remaining sets be
    // measured even when one goes over.
    EXPECT_LE(result.peak_rss_kib, 16 * 1024) << set.what;
  }
}

}  // namespace

namespace {

using namespace end_to_end;

// Texts that convert but most likely do not mean what they say: standard
// error says so, once per kind, while standard output, the store, the
// result file and the status stay what they always were.
TEST(BothTrainers, WarnAboutMisreadTexts) {
  // The result shared by rows whose first line has two values and whose targets all read as 0.
  // Zero weights give s = 0 and output 0 for each pattern, so epoch 1 corrects nothing and ends
  // the run with both weights at 0.
  const std::string delta_zeros =
      "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
      "Vektor vah je = (0.00000000000 0.00000000000 )\r\n\r\n";
  // The rows belong to both programs, so each carries its program and prompt, which check_cases
  // takes once for all its cases. The number of values on the first line sets the size of every
  // pattern, and most misreadings follow from that. If a line feed alone ends it, the line runs
  // on: 1 0 0 0 and 2 0 1 0 become one pattern of 7 values labelled 1, with the second label 2
  // read as a value.
  const struct Row {
    const char* program;
    // A pointer into DELTA_PROMPT or PERCEPTRON_PROMPT. Both strings live as long as the program
    // and are const, so the pointer stays valid while the rows are used.
    const char* prompt;
    Case c;
  } rows[] = {
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "a first line ended by a line feed alone, numeric labels",
             .files = {{"w.txt", "1 0 0 0\n2 0 1 0\n"}},
             .typed = "w\n",
             .out = "V 1. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                    "Vektor vah je = (0.00000000000 0.00000000000 0.00000000000 0.00000000000 "
                    "0.00000000000 0.00000000000 0.00000000000 )\r\n\r\n",
             .status = 0,
             .left = {{"w1.dat",
                       testing_support::bytes({0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0})}},
             .err = "delta_trainer: w.txt:1:8: warning: the first line ends with a line feed "
                    "alone, so its values run on into the following lines and every pattern has "
                    "7 values (training texts need CR LF line ends)\n"}},
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "a line with one value more than the first",
             .files = {{"w.txt", "A 1 0\r\nB 0 0 0\r\nC 0 0\r\n"}},
             .typed = "w\n",
             .out = delta_zeros,
             .status = 0,
             .left = {{"w1.dat", testing_support::bytes({1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0})}},
             .err = "delta_trainer: w.txt:2:7: warning: a pattern begins in the middle of a "
                    "line, after the 2 values of pattern 2 (a line with more or fewer values "
                    "than the first line shifts every pattern after it)\n"}},
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "values missing at the end",
             .files = {{"w.txt", "A 0 0\r\nB 1 1\r\nC 0"}},
             .typed = "w\n",
             .out = "V 2. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                    "Vektor vah je = (10.00000000000 0.00000000000 )\r\n\r\n",
             .status = 0,
             .left = {{"w1.dat", testing_support::bytes({0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0})}},
             .err = "delta_trainer: w.txt:3:4: warning: the text ends inside pattern 3; its "
                    "missing values (1 of 2) read as 0\n"}},
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT.c_str(),
       .c = {.what = "a value beyond 16 bits, on the first line: told once, not by each pass",
             .files = {{"w.txt", "A 65537 1\r\n"}},
             .typed = "w\n",
             .out = "",
             .status = 0,
             .left = {{"w1.dat", testing_support::bytes({1, 0, 1, 0})},
                      {"vystup.txt", completed_result(2, 1, {1, 1})}},
             .err = "perceptron_trainer: w.txt:1:3: warning: 65537 is outside -32768 ... 32767 "
                    "and is kept as its low 16 bits, 1\n"}},
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT.c_str(),
       .c = {.what = "two values beyond 16 bits: the first is told",
             .files = {{"w.txt", "A 1 0\r\nB 70000 0\r\nC -40000 1\r\n"}},
             .typed = "w\n",
             .out = "",
             .status = 0,
             .left = {{"w1.dat",
                       testing_support::bytes({1, 0, 1, 0, 112, 17, 1, 0, 192, 99, 1, 0})},
                      {"vystup.txt", completed_result(27, 43, {-7150, -13})}},
             .err = "perceptron_trainer: w.txt:2:3: warning: 70000 is outside -32768 ... 32767 "
                    "and is kept as its low 16 bits, 4464\n" +
                    wrap_warning(3, 3, "C",
                                 "the net input 424050813 overflows 16 bits and reads as "
                                 "-32643") +
                    "perceptron_trainer: warning: these weights separate the patterns only in "
                    "16-bit arithmetic; in whole numbers 1 pattern gets the wrong output: C "
                    "(3)\n"}},
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT.c_str(),
       .c = {.what = "two shifted lines and values missing at the end: each kind once, in order",
             .files = {{"w.txt", "A 1 0\r\nB 1 0 0 1\r\n2 0 3 0 0\r\nC 1"}},
             .typed = "w\n",
             .out = "",
             .status = 0,
             .left = {{"w1.dat", testing_support::bytes(
                                     {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 3, 0, 1, 0, 1, 0, 1, 0})},
                      {"vystup.txt", completed_result(1, 0, {0, 0})}},
             .err = "perceptron_trainer: w.txt:2:7: warning: a pattern begins in the middle of "
                    "a line, after the 2 values of pattern 2 (a line with more or fewer values "
                    "than the first line shifts every pattern after it)\n"
                    "perceptron_trainer: w.txt:4:4: warning: the text ends inside pattern 5; "
                    "its missing values (1 of 2) read as 0\n"}},
      // Misread texts that stop the run: the explanation says what was most
      // likely meant.
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "a line with a value too few: the next label is read as a value",
             .files = {{"w.txt", "a 0 0 0\r\nb 0 1 1\r\nc 1 1\r\nd 1 1 1\r\n"}},
             .typed = "w\n",
             .out = "Runtime error 106 at 0002:0005.\r\n",
             .status = 106,
             .left = {{"w1.dat",
                       testing_support::bytes({0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0})}},
             .err = "delta_trainer: w.txt:4:1: \"d\" is not a whole number (line 3 has 2 values "
                    "where the first line has 3, so the label that begins line 4 was read as a "
                    "value)\n"}},
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "values separated by commas",
             .files = {{"w.txt", "a, 0, 0, 0\r\nb, 0, 1, 1\r\n"}},
             .typed = "w\n",
             .out = "Runtime error 106 at 0002:0005.\r\n",
             .status = 106,
             .err = "delta_trainer: w.txt:1:4: \"0,\" is not a whole number (values are "
                    "separated by blanks: spaces, tabs or line ends, not commas)\n"}},
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT.c_str(),
       .c = {.what = "values separated by semicolons, without a blank",
             .files = {{"w.txt", "a;0;0;0\r\nb;0;1;1\r\n"}},
             .typed = "w\n",
             .out = "Runtime error 201 at 0002:0008.\r\n",
             .status = 201,
             .err = "perceptron_trainer: w.txt:1:1: the label runs into the end of the text "
                    "without a space or tab (values are separated by blanks: spaces, tabs or "
                    "line ends, not semicolons)\n"}},
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "a first line that begins with a blank",
             .files = {{"w.txt", " A 0 0 0\r\nB 0 1 0\r\n"}},
             .typed = "w\n",
             .out = "Runtime error 106 at 0002:0005.\r\n",
             .status = 106,
             .err = "delta_trainer: w.txt:1:2: \"A\" is not a whole number (the first line "
                    "begins with a blank, so its label is empty and what follows is read as "
                    "values; a line begins with its label)\n"}},
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "an LF-only first pattern line after an empty line",
             .files = {{"w.txt", "\r\nA 1 0\nB 0 1\n"}},
             .typed = "w\n",
             .out = "Runtime error 106 at 0002:0005.\r\n",
             .status = 106,
             .err = "delta_trainer: w.txt:3:1: \"B\" is not a whole number (the first line ends "
                    "with a line feed alone; training texts need CR LF line ends)\n"}},
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "the text given on standard input instead of its name",
             .files = {{"and.txt", AND_TEXT}},
             .typed = AND_TEXT,
             .out = "Runtime error 002 at 0002:0001.\r\n",
             .status = 2,
             .err = "delta_trainer: A.txt: No such file or directory (the typed line \"A 0 0 0\" "
                    "looks like a line of a training text: standard input gives the name, not "
                    "the text: printf 'and\\n' | the program reads and.txt)\n"}},
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "a name typed the Unix way: it ends at its first dot",
             .files = {{"and.txt", AND_TEXT}},
             .typed = "./and\n",
             .out = "Runtime error 002 at 0002:0001.\r\n",
             .status = 2,
             .err = "delta_trainer: .txt: No such file or directory (the name ends at its first "
                    "dot, so the typed \"./and\" names .txt; a folder in the name works where "
                    "it has no dot: sub/and)\n"}},
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "a spreadsheet's header row",
             .files = {{"w.txt", "name x1 x2 t\r\nA 0 0 0\r\nB 0 1 0\r\n"}},
             .typed = "w\n",
             .out = "Runtime error 106 at 0002:0005.\r\n",
             .status = 106,
             .err = "delta_trainer: w.txt:1:6: \"x1\" is not a whole number (the first line "
                    "looks like column names, a header row; a training text begins with its "
                    "first pattern, so leave the header out)\n"}},
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT.c_str(),
       .c = {.what = "a decimal value",
             .files = {{"w.txt", "A 5.1 3.5 1\r\nB 7.0 3.2 0\r\n"}},
             .typed = "w\n",
             .out = "Runtime error 106 at 0002:0005.\r\n",
             .status = 106,
             .err = "perceptron_trainer: w.txt:1:3: \"5.1\" is not a whole number (values are "
                    "whole numbers: multiply every value of an input by the same power of ten, "
                    "5.1 by 10 as 51)\n"}},
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT.c_str(),
       .c = {.what = "a label with a space in it",
             .files = {{"w.txt", "Iris setosa 51 35 1\r\nIris virginica 70 32 0\r\n"}},
             .typed = "w\n",
             .out = "Runtime error 106 at 0002:0005.\r\n",
             .status = 106,
             .err = "perceptron_trainer: w.txt:1:6: \"setosa\" is not a whole number (a label "
                    "ends at its first blank, so \"Iris\" is the label and \"setosa\" was read "
                    "as a value; a label is one word, such as \"Iris_setosa\")\n"}},
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "a first line shorter than the others",
             .files = {{"w.txt", "A 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n"}},
             .typed = "w\n",
             .out = "Runtime error 201 at 0002:0007.\r\n",
             .status = 201,
             .left = {{"w1.dat",
                       testing_support::bytes({0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0})}},
             .err = "delta_trainer: w.txt:4:7: the label runs into the end of the text without "
                    "a space or tab (the first line has 2 values, which set the count for every "
                    "pattern; line 2 holds more, so the patterns after it are read shifted)\n"}},
      // Misread texts that convert: a warning says what was most likely meant.
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT.c_str(),
       .c = {.what = "no labels: the first column becomes them, and OR is not separable",
             .files = {{"w.txt", "0 0 0\r\n0 1 1\r\n1 0 1\r\n1 1 1\r\n"}},
             .typed = "w\n",
             .out = "",
             .status = 1,
             .left = {{"w1.dat",
                       testing_support::bytes({0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0})},
                      {"vystup.txt",
                       "Vzory 1 a 3 nelze oddelit zadnym vektorem vah, trenovani by nikdy "
                       "neskoncilo.\r\n\r\n"}},
             .err = "perceptron_trainer: w.txt:1:1: warning: every label is a whole number, so "
                    "the first number of each line is read as its label, not as a value, and "
                    "every pattern has 2 values (a line begins with its label)\n"
                    "perceptron_trainer: proof: pattern 3 \"1\" = pattern 1 \"0\" (target 1 on the "
                    "left, 0 on the right): both sides add up to the same inputs and bias, "
                    "so no weights can part the targets\n"}},
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT.c_str(),
       .c = {.what = "a proof with multipliers, its label escaped",
             .files = {{"w.txt", "A 5 0\r\nB 0 1\r\nC\xe9 1 0\r\nD 2 1\r\n"}},
             .typed = "w\n",
             .out = "",
             .status = 1,
             .left = {{"w1.dat",
                       testing_support::bytes({5, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 2, 0, 1, 0})},
                      {"vystup.txt",
                       "Vzory 1, 3 a 4 nelze oddelit zadnym vektorem vah, trenovani by nikdy "
                       "neskoncilo.\r\n\r\n"}},
             .err = "perceptron_trainer: proof: 4 times pattern 4 \"D\" = pattern 1 \"A\" + 3 "
                    "times pattern 3 \"C\\xe9\" (target 1 on the left, 0 on the right): both sides "
                    "add up to the same inputs and bias, "
                    "so no weights can part the targets\n"}},
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT.c_str(),
       .c = {.what = "a target of 2: never corrected",
             .files = {{"w.txt", "a 0 0 0\r\nb 0 1 2\r\nc 1 0 1\r\nd 1 1 1\r\n"}},
             .typed = "w\n",
             .out = "",
             .status = 0,
             .left = {{"w1.dat", AND_STORE}, {"vystup.txt", completed_result(3, 2, {1, 0, 0})}},
             .err = "perceptron_trainer: w.txt:2:7: warning: the target 2 of pattern 2 is neither "
                    "0 nor 1, so the pattern is never corrected and does not count in the "
                    "check\n"}},
      // Textbook -1/+1 targets: every pattern but one is never corrected.
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT.c_str(),
       .c = {.what = "targets of -1: how many, the first few named",
             .files = {{"w.txt", "A 0 0 -1\r\nB 0 1 -1\r\nC 1 0 -1\r\nD 1 1 1\r\n"}},
             .typed = "w\n",
             .out = "",
             .status = 0,
             .left = {{"w1.dat", AND_STORE}, {"vystup.txt", completed_result(2, 1, {1, 1, 1})}},
             .err = "perceptron_trainer: w.txt:1:7: warning: 3 patterns have a target neither 0 "
                    "nor 1 (the first is -1), so none of them is ever corrected or counts in the "
                    "check: A (1), B (2), C (3)\n"}},
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT.c_str(),
       .c =
           {.what = "class numbers 0 and 2: beyond five, how many more",
            .files = {{"w.txt",
                       "a 1 0\r\nb 2 2\r\nc 3 2\r\nd 4 2\r\ne 5 0\r\nf 6 2\r\ng 7 2\r\nh 8 2\r\n"}},
            .typed = "w\n",
            .out = "",
            .status = 0,
            .left = {{"vystup.txt", completed_result(1, 0, {0, 0})}},
            .err = "perceptron_trainer: w.txt:2:5: warning: 6 patterns have a target neither 0 "
                   "nor 1 (the first is 2), so none of them is ever corrected or counts in the "
                   "check: b (2), c (3), d (4), f (6), g (7) and 1 more\n"}},
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT.c_str(),
       .c = {.what = "a first line that begins with a blank, then a number",
             .files = {{"w.txt", " 7 0 1\r\n"}},
             .typed = "w\n",
             .out = "",
             .status = 0,
             .left = {{"w1.dat", testing_support::bytes({0, 0, 1, 0, 1, 0})},
                      {"vystup.txt", completed_result(1, 0, {0, 0, 0})}},
             .err = "perceptron_trainer: w.txt:1:1: warning: the first line begins with a blank, "
                    "so its label is empty and every pattern has 3 values, the first word after "
                    "the blank included (a line begins with its label)\n"
                    "perceptron_trainer: w.txt:1:7: warning: the text ends inside pattern 1; its "
                    "missing values (1 of 3) read as 0\n"}},
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "a final value missing: told on its line",
             .files = {{"w.txt", "a 0 0 0\r\nb 0 1 1\r\nc 1 0 1\r\nd 1 1\r\n"}},
             .typed = "w\n",
             .out = "Vzory 1, 2, 3 a 4 nelze oddelit zadnym vektorem vah, trenovani by nikdy "
                    "neskoncilo.\r\n\r\n",
             .status = 1,
             .left = {{"w1.dat", AND_STORE}},
             .err = "delta_trainer: w.txt:4:6: warning: the text ends inside pattern 4; its "
                    "missing values (1 of 3) read as 0\n"
                    "delta_trainer: proof: pattern 2 \"b\" + pattern 3 \"c\" = pattern 1 \"a\" + "
                    "pattern 4 \"d\" (target 1 on the left, 0 on the right): both sides add up to "
                    "the same inputs and bias, "
                    "so no weights can part the targets\n"}},
      {.program = PERCEPTRON_TRAINER,
       .prompt = PERCEPTRON_PROMPT.c_str(),
       .c = {.what = "an LF-only first pattern line after an empty line, numeric labels",
             .files = {{"w.txt", "\r\n1 1 0\n2 0 1\n"}},
             .typed = "w\n",
             .out = "",
             .status = 0,
             .left = {{"w1.dat", testing_support::bytes({1, 0, 0, 0, 2, 0, 0, 0, 1, 0})},
                      {"vystup.txt", completed_result(2, 1, {1, 0, 2, 0, 1})}},
             .err = "perceptron_trainer: w.txt:2:6: warning: the first line ends with a line feed "
                    "alone, so its values run on into the following lines and every pattern has "
                    "5 values (training texts need CR LF line ends)\n"}},
      // Texts read as they mean: no warning.
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "a target of 2: delta_trainer's refusal says it",
             .files = {{"w.txt", "a 0 0 0\r\nb 0 1 2\r\nc 1 0 1\r\nd 1 1 1\r\n"}},
             .typed = "w\n",
             .out = "Vzor 2 ma pozadovany vystup 2, ktery neni 0 ani 1, trenovani by nikdy "
                    "neskoncilo.\r\n\r\n",
             .status = 1,
             .err = "delta_trainer: pattern 2 \"b\" has the target 2, which the threshold "
                    "output (0 or 1) never gives, so training would never end\n"}},
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "a one-line text ended by a line feed alone",
             .files = {{"w.txt", "A 1 0\n"}},
             .typed = "w\n",
             .out = delta_zeros,
             .status = 0}},
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "patterns over several lines, indented, with blank lines between",
             .files = {{"w.txt", "A 1 0\r\n\r\n  B 0\r\n 0\r\n\tC 1 0\r\n"}},
             .typed = "w\n",
             .out = delta_zeros,
             .status = 0}},
      {.program = DELTA_TRAINER,
       .prompt = DELTA_PROMPT.c_str(),
       .c = {.what = "an empty line before the first pattern, taken into its label",
             .files = {{"w.txt", "\r\nA 1 0\r\n"}},
             .typed = "w\n",
             .out = delta_zeros,
             .status = 0}},
  };
  // The proofs in the expected texts can be checked by hand. For A 5 0, B 0 1, C 1 0 and D 2 1,
  // four times D is (8, 4) with the bias, and A plus three times C is (5, 1) + (3, 3) = (8, 4). D
  // needs a sum above 0 while A and C need sums of at most 0, which cannot both hold for equal
  // totals.
  for (const Row& row : rows) {
    // Nearly all rows call their text w.txt, so each needs a folder of its own to keep stores and
    // results from meeting.
    TempDir dir;
    // run_case writes the row's files, passes the typed line as standard input and returns after
    // the program has ended.
    const RunResult result = run_case(row.program, row.c, dir);
    // Standard output must be the same as it would be without a warning, so it is compared whole,
    // prompt included. A result or a runtime error line follows the prompt directly, as the typed
    // line is not echoed through a pipe.
    EXPECT_EQ(result.out, row.prompt + row.c.out) << row.c.what;
    // A warning leaves the status alone: it is 0 for a text that converts and trains, and 1 only
    // where the set is refused. For texts that stop the run, the status is the number in the
    // runtime error, such as 106 or 201, and error 002 gives 2.
    EXPECT_EQ(result.status, row.c.status) << row.c.what;
    // Compared even when the row gives no err, unlike in check_cases. The rows for texts that read
    // as they mean rely on this: they pass only if standard error is empty.
    EXPECT_EQ(result.err, row.c.err) << row.c.what;
    // Files a row does not list are not looked at. Some rows that stop with a runtime error still
    // list a store, which holds the patterns converted up to that point: two for the text whose
    // third line is one value short, plus the third completed by the label's failure being reached
    // only at the next value.
    for (const auto& [name, content] : row.c.left) {
      EXPECT_EQ(read_file(dir.file(name)), content) << row.c.what << ": " << name;
    }
  }
}

// --help (-h) and --version alone end the program at once; one operand is
// the typed line; any other arguments are ignored after one line on
// standard error.
TEST(BothTrainers, CommandLine) {
  // Both programs must treat their arguments alike, so the same checks run for each. The name is a
  // string of its own because it begins the version, usage and error lines, while program says
  // what to start.
  for (const auto& [program, prompt, name] :
       {std::tuple{DELTA_TRAINER, DELTA_PROMPT, std::string("delta_trainer")},
        std::tuple{PERCEPTRON_TRAINER, PERCEPTRON_PROMPT, std::string("perceptron_trainer")}}) {
    // Shared by the runs of one program that are checked on their own. The comparison of operand
    // and typed line further down uses separate folders.
    TempDir dir;
    RunOptions options;
    // No line is typed for this run, so the version must come without a name being asked for.
    options.arguments = {"--version"};
    RunResult result = testing_support::run_program(program, dir.path(), options);
    // The whole output is one line ended by a line feed alone. A prompt before it would make the
    // comparison fail, so this also shows that the program ended before asking.
    EXPECT_EQ(result.out, name + " 1.1.0\n");
    EXPECT_EQ(result.status, 0);

    // Assigning arguments replaces the former list, so --help stands alone here, as it must to
    // take effect.
    options.arguments = {"--help"};
    result = testing_support::run_program(program, dir.path(), options);
    // rfind with position 0 can match only at the very start, so the result is 0 when the output
    // begins with the usage line and npos otherwise. The whole output is shown on failure.
    EXPECT_EQ(result.out.rfind("Usage: " + name + " [NAME]\n", 0), 0u) << result.out;
    // The help quotes the prompt, so finding it here does not mean that a name was asked for. That
    // the usage line comes first, checked above, is what rules out a prompt printed at the start.
    EXPECT_NE(result.out.find("Zadejte jmeno souboru: "), std::string::npos);
    // The training text's format, with an example.
    EXPECT_NE(result.out.find("CR LF"), std::string::npos);
    // The line feed before the example fixes its place at the start of a line, and both lines must
    // be indented by two blanks.
    EXPECT_NE(result.out.find("\n  A 0 0 0\n  B 0 1 0\n"), std::string::npos);
    // The name with (1) is the usual way to refer to a manual page for a command.
    EXPECT_NE(result.out.find(name + "(1)"), std::string::npos);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    // A store is named after the typed name with 1.dat added, so 1.dat is the one an empty line
    // would lead to. Its absence shows that the help run did not go on to convert a text.
    EXPECT_FALSE(testing_support::file_exists(dir.file("1.dat")));

    options.arguments = {"-h"};
    // The output of -h is compared directly and not assigned, so result still holds that of --help
    // and the two can be matched byte for byte.
    EXPECT_EQ(testing_support::run_program(program, dir.path(), options).out, result.out)
        << "-h is --help";

    // One operand is the typed line: every byte of standard output and of
    // the files, the explanations and the status are those of the line
    // piped in; standard input is not read.
    const struct {
      // What the program gets on its command line. An empty string is an operand too and stands
      // for an empty typed line, which is not the same as giving no argument. After --, a word
      // that begins with a dash is taken as a name, so -and is not treated as an option.
      std::vector<std::string> arguments;
      // The line that must have the same effect when piped in. It ends in CR LF, which an operand
      // does not carry, so the line end must not become part of the name.
      std::string typed;
    } operands[] = {
        {{"and"}, "and\r\n"},
        {{"and.txt"}, "and.txt\r\n"},
        {{"abcdefghijk"}, "abcdefghijk\r\n"},
        {{""}, "\r\n"},
        {{"-"}, "-\r\n"},
        {{"--", "-and"}, "-and\r\n"},
    };
    // Each row is run twice by the same program, once with the line piped in and once with the
    // operand. The first run provides the expected values, so the table needs no outputs of its
    // own and serves both programs, though they report in different places.
    for (const auto& [arguments, typed] : operands) {
      // Two folders, because both runs write files of the same names. In one folder the second run
      // would replace the first one's store and result before they could be compared.
      TempDir typed_dir;
      TempDir operand_dir;
      for (const TempDir* folder : {&typed_dir, &operand_dir}) {
        // Only and and and.txt lead to this text. The rows for an empty name, - and -and name
        // texts that are not in the folder, so they compare how the two ways fail.
        testing_support::write_file(folder->file("and.txt"), AND_TEXT);
        // The name abcdefghijk is cut to its first eight characters and reaches this text. XOR is
        // refused, so the comparison also covers a run with status 1 and a proof on standard
        // error.
        testing_support::write_file(folder->file("abcdefgh.txt"), XOR_TEXT);
      }
      RunOptions piped;
      // No arguments are set here, which is what makes the program ask at the prompt and read this
      // line.
      piped.input = typed;
      const RunResult expected = testing_support::run_program(program, typed_dir.path(), piped);
      RunOptions given;
      given.arguments = arguments;
      // A decoy that names a text present in the folder. Had the program read it in place of the
      // operand and, it would have trained on XOR and been refused, and the comparisons below
      // would differ.
      given.input = "abcdefgh\r\n";  // never read
      const RunResult got = testing_support::run_program(program, operand_dir.path(), given);
      // The last argument is the name itself, also in the row where -- comes first.
      const std::string shown = arguments.back();
      // The outputs are equal down to the prompt, so the program prints it for an operand as well,
      // although it asks for nothing then.
      EXPECT_EQ(got.out, expected.out) << shown;
      // Error texts quote the name or the typed line, so an operand must be reported in the same
      // words as a line that was typed.
      EXPECT_EQ(got.err, expected.err) << shown;
      EXPECT_EQ(got.status, expected.status) << shown;
      // The two stores are those of and.txt and abcdefgh.txt, whose name gives up its eighth
      // character to the 1. The result file vystup.txt comes from perceptron_trainer; for
      // delta_trainer it should be absent from both folders, which also counts as equal.
      for (const char* file : {"and1.dat", "abcdefg1.dat", "vystup.txt"}) {
        // Existence is compared first, and in both directions: a file that only one of the two
        // runs left is a failure, even though there is nothing to compare it with.
        EXPECT_EQ(testing_support::file_exists(operand_dir.file(file)),
                  testing_support::file_exists(typed_dir.file(file)))
            << shown << ": " << file;
        // Contents are read only where the piped run left the file, since many rows leave none of
        // the three.
        if (testing_support::file_exists(typed_dir.file(file))) {
          EXPECT_EQ(read_file(operand_dir.file(file)), read_file(typed_dir.file(file)))
              << shown << ": " << file;
        }
      }
    }

    // Anything else is ignored, with a word on it, and the name is read at
    // the prompt.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"and", "xor"}, {"--help", "--version"}, {"--help="}, {"-x"}}) {
      // Written before each run into the folder shared since --version, which held no training
      // text until now.
      testing_support::write_file(dir.file("and.txt"), AND_TEXT);
      // The lists differ in kind: two names, two options that are valid only alone, an option with
      // an unexpected = and an unknown letter. In none of them is a part picked out and obeyed, so
      // the name and in the first list is ignored as well.
      options.arguments = arguments;
      // The same name for every list, so that each run must end in the ordinary result for AND
      // whatever its arguments were.
      options.input = "and\n";
      result = testing_support::run_program(program, dir.path(), options);
      // The line must be all of standard error. As AND gives no warning of its own, anything more
      // would come from the arguments.
      EXPECT_EQ(result.err, name +
                                ": ignores these arguments and asks for the name at the prompt; "
                                "it takes one name, or --help or --version\n");
      // Only the start is compared, because what follows depends on the program: delta_trainer
      // prints its result after the prompt, while perceptron_trainer writes it to vystup.txt.
      EXPECT_EQ(result.out.substr(0, prompt.size()), prompt);
      // Ignored arguments are not an error, so the status is that of the training, which ends
      // normally for AND.
      EXPECT_EQ(result.status, 0);
      // The store of AND shows that the name came from standard input and that the text was
      // converted in full.
      EXPECT_EQ(read_file(dir.file("and1.dat")), AND_STORE);
    }
  }
}

}  // namespace

}  // namespace trainers
