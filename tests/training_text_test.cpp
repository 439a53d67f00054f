/*
 * Tests how a training text becomes a training set plus a store file of 16-bit records, and which
 * error codes, explanations and warnings come out on the way. Most of the tests run
 * convert_training_text on a literal text written into a temporary directory, under a strict or a
 * lenient limit policy, and compare everything it left behind. Tables of texts drive those
 * comparisons, and the expected results include the bytes a conversion had already stored when it
 * stopped. The label skipping and the rewording of target warnings are also tested alone, without
 * files. Line ends and blanks in the texts are part of what is tested, so changing one character
 * can change the expected count, position or code.
 */
#include "trainset/training_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "tests/test_support.h"

namespace trainers {

namespace {

using system::RuntimeError;
using testing_support::TempDir;
using testing_support::text_of_size;
using trainset::LimitPolicy;
using trainset::TextScanner;

// Reading one character after the call shows where the scanner stopped: getting '1' proves that
// the separator was consumed and nothing beyond it.
TEST(SkipLabel, ConsumesThroughTheFirstSpaceOrTab) {
  // The texts cover a one-character label, the five characters that strict still accepts, an empty
  // label before either separator, and a Ctrl-Z inside a label, which counts as an ordinary label
  // character.
  for (const std::string text : {"A 1", "ABCDE\t1", " 1", "\t1", "A\x1a 1"}) {
    TextScanner scanner(text, "t");
    trainset::skip_label(scanner, LimitPolicy::strict);
    EXPECT_EQ(scanner.read_char(), '1') << text;
  }
  // Twelve characters would break the strict limit of five; lenient skips a label of this length
  // and still stops right after the space.
  TextScanner long_label("ABCDEFGHIJKL 1", "t");
  trainset::skip_label(long_label, LimitPolicy::lenient);
  EXPECT_EQ(long_label.read_char(), '1');
}

// What convert_training_text left: the run-time error code (0 for none),
// n, the targets and the bytes of the pattern store.
struct Converted {
  // Stays 0 unless the conversion throws a RuntimeError, so 0 in an expected result also states
  // that nothing was thrown.
  int code = 0;
  // Copied only after the conversion has returned, so it is 0 with every error code, even when the
  // first line had already been counted.
  int n = 0;
  // Holds one target per pattern, with pattern 1 at index 0; empty after an error, for the same
  // reason as n.
  std::vector<int> targets;
  // Also filled after an error. It is empty both when no store file exists and when the file has
  // no bytes, so a comparison cannot tell these two apart.
  std::string store;
  // Lets one EXPECT_EQ compare all four members; a member added later joins the comparison without
  // further code.
  bool operator==(const Converted&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print both sides of a failed
// comparison, so it has to stay in the same namespace as Converted.
std::ostream& operator<<(std::ostream& out, const Converted& c) {
  out << "code " << c.code << ", n " << c.n << ", targets {";
  for (const int t : c.targets)
    out << t << ' ';
  out << "}, store";
  // Going through unsigned char prints each byte as 0 to 255: the record -1 appears as 255 255,
  // also where plain char is signed.
  for (const unsigned char b : c.store)
    out << ' ' << static_cast<int>(b);
  return out;
}

// Runs one conversion in a directory of its own and turns its outcome, success or run-time error,
// into a value that can be compared. The directory object lives until the function returns, so the
// store is read while it is still in place.
Converted convert(const std::string& text, LimitPolicy policy) {
  TempDir dir;
  testing_support::write_file(dir.file("t.txt"), text);
  const trainset::FileNames names{dir.file("t.txt"), dir.file("t1.dat")};
  trainset::TrainingSet set;
  Converted result;
  // Only RuntimeError becomes part of the result; an exception of another type leaves this
  // function and fails the test.
  try {
    trainset::convert_training_text(names, set, policy);
    result.n = set.n;
    // Patterns are numbered from 1 in the training set, so the loop runs up to and including
    // pattern_count.
    for (int k = 1; k <= set.pattern_count; ++k) {
      result.targets.push_back(set.target(k));
    }
  } catch (const RuntimeError& error) {
    result.code = error.code;
  }
  // Placed after the try block so that it runs for failed conversions too. With "A 1 0" and then
  // "B" as the last line, the code is 201, yet the store holds the records 1 and 1 of the first
  // pattern, and the table expects exactly that.
  if (testing_support::file_exists(names.store_name)) {
    result.store = testing_support::read_file(names.store_name);
  }
  return result;
}

// The store bytes of little-endian 16-bit records.
std::string records(std::initializer_list<int> values) {
  std::string result;
  for (const int v : values) {
    // The conversion to unsigned wraps modulo 65536, which gives the two's complement bits: -1
    // becomes 0xFFFF, and -32768 becomes 0x8000, written as the bytes 0x00 0x80.
    const auto u = static_cast<std::uint16_t>(v);
    // The low byte goes first whatever the byte order of the machine running the test, so the
    // expected bytes do not depend on it.
    result += static_cast<char>(u & 0xFF);
    result += static_cast<char>(u >> 8);
  }
  return result;
}

// One text with its expected outcome under each policy; the members are named in the table, so
// their order here must match the order used there.
struct ConversionCase {
  // Shown when a comparison fails, since the text itself is not printed.
  const char* what;
  // Written to disk as it stands. In "A 1\x1a 1" the space ends the hex escape; a hex digit
  // directly after \x1a would be taken into it.
  std::string text;
  // A text that breaks a limit expects 201 and one with a malformed number 106, both with n 0 and
  // no targets, whatever the store already holds.
  Converted strict;
  // Set where strict stops at a limit that lenient lets pass: a label longer than five characters,
  // or a value outside 16 bits. Lenient keeps the low 16 bits, so 32768 is stored as -32768 and
  // $10001 becomes 1. A number beyond 32 bits, such as 2147483648, is 106 under both, so it needs
  // no entry.
  std::optional<Converted> lenient = std::nullopt;  // when it differs from the strict result
};

// The first line fixes n, the number of values per pattern, in a first pass; a second pass then
// reads n values for each label. A leading blank shows the two passes differ: in " 7 1 0" the
// first counts 7, 1 and 0, so n is 3, while the second takes 7 as the label, reads 1 and 0, and
// fills the missing target with 0.
TEST(ConvertTrainingText, TableOfTexts) {
  // Each complete pattern takes n records in the store: its first n - 1 values, then a 1 as the
  // bias. The last value is the target and goes to the set instead. So "B 0 1 0" with n = 3 gives
  // the records 0, 1, 1 and the target 0. If the second pass stops inside a pattern, the records
  // before that point remain: after "A 1 1", the line "B 1 2x" adds its 1 but no bias, which
  // leaves 1, 1, 1.
  const ConversionCase cases[] = {
      {.what = "the AND set",
       .text = "A 0 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n",
       .strict = {.code = 0,
                  .n = 3,
                  .targets = {0, 0, 0, 1},
                  .store = records({0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1})}},
      {.what = "blanks after the first line's last value are no values",
       .text = "A 1 2 \t \r\nB 3 4\r\n",
       .strict = {.code = 0, .n = 2, .targets = {2, 4}, .store = records({1, 1, 3, 1})}},
      {.what = "empty lines and blanks between and after patterns",
       .text = "A 1 0\r\n\r\n  \r\nB 0 1\r\n\r\n \t",
       .strict = {.code = 0, .n = 2, .targets = {0, 1}, .store = records({1, 1, 0, 1})}},
      {.what = "a first line starting with a space reads its label as a value",
       .text = " A 1 0\r\n",
       .strict = {.code = 106, .n = 0, .targets = {}, .store = ""}},
      {.what = "a numeric label after a leading space makes n one too large",
       .text = " 7 1 0\r\n",
       .strict = {.code = 0, .n = 3, .targets = {0}, .store = records({1, 0, 1})}},
      {.what = "a bare line feed ends no first line",
       .text = "A 1 0\nB 0 1\n",
       .strict = {.code = 106, .n = 0, .targets = {}, .store = ""}},
      {.what = "a bare line feed before a numeric label joins the lines",
       .text = "A 1 0\n7 0 1\r\n",
       .strict = {.code = 0, .n = 5, .targets = {1}, .store = records({1, 0, 7, 0, 1})}},
      {.what = "values are taken n per pattern regardless of line ends",
       .text = "A 1 0 1\r\nB 1 0 1 X 1 1 0\r\n",
       .strict = {.code = 0,
                  .n = 3,
                  .targets = {1, 1, 0},
                  .store = records({1, 0, 1, 1, 0, 1, 1, 1, 1})}},
      {.what = "a Ctrl-Z where a value begins ends the text",
       .text = "A 1 0\r\nB 1\x1a 1\r\nC 0 0\r\n",
       .strict = {.code = 0, .n = 2, .targets = {0, 0}, .store = records({1, 1, 1, 1})}},
      {.what = "a Ctrl-Z on the first line ends it and the text",
       .text = "A 1 0\x1a\r\nB 1 1\r\n",
       .strict = {.code = 0, .n = 2, .targets = {0}, .store = records({1, 1})}},
      {.what = "a Ctrl-Z inside a label is a label character",
       .text = "A 1 0\r\nB\x1a 1 1\r\n",
       .strict = {.code = 0, .n = 2, .targets = {0, 1}, .store = records({1, 1, 1, 1})}},
      {.what = "an empty line before the first pattern belongs to pass 1's label",
       .text = "\r\nA 1 0\r\n",
       .strict = {.code = 0, .n = 2, .targets = {0}, .store = records({1, 1})}},
      {.what = "that label may grow beyond five characters",
       .text = "\r\n\r\nABCD 1 0\r\n",
       .strict = {.code = 201, .n = 0, .targets = {}, .store = ""},
       .lenient = Converted{.code = 0, .n = 2, .targets = {0}, .store = records({1, 1})}},
      {.what = "n = 1: every pattern is the bias alone",
       .text = "A 1\r\nB 0\r\n",
       .strict = {.code = 0, .n = 1, .targets = {1, 0}, .store = records({1, 1})}},
      {.what = "missing values at the end read as 0",
       .text = "A 1 2 3\r\nB 4",
       .strict = {.code = 0, .n = 3, .targets = {3, 0}, .store = records({1, 2, 1, 4, 0, 1})}},
      {.what = "a first line without a line end",
       .text = "A 5 1",
       .strict = {.code = 0, .n = 2, .targets = {1}, .store = records({5, 1})}},
      {.what = "hex values and signs",
       .text = "A $10 -$1 +5\r\nB $FFFFFFFF -32768 $7FFF\r\n",
       .strict = {.code = 0,
                  .n = 3,
                  .targets = {5, 32767},
                  .store = records({16, -1, 1, -1, -32768, 1})}},
      {.what = "a value above 16 bits",
       .text = "A 32768 1\r\n",
       .strict = {.code = 201, .n = 0, .targets = {}, .store = ""},
       .lenient = Converted{.code = 0, .n = 2, .targets = {1}, .store = records({-32768, 1})}},
      {.what = "a target above 16 bits in pass 2",
       .text = "A 1 1\r\nB 1 $10001\r\n",
       .strict = {.code = 201, .n = 0, .targets = {}, .store = records({1, 1, 1})},
       .lenient = Converted{.code = 0, .n = 2, .targets = {1, 1}, .store = records({1, 1, 1, 1})}},
      {.what = "the most negative 32-bit value",
       .text = "A -2147483648 0\r\n",
       .strict = {.code = 201, .n = 0, .targets = {}, .store = ""},
       .lenient = Converted{.code = 0, .n = 2, .targets = {0}, .store = records({0, 1})}},
      {.what = "a malformed value in pass 2 keeps what was stored",
       .text = "A 1 1\r\nB 1 2x\r\n",
       .strict = {.code = 106, .n = 0, .targets = {}, .store = records({1, 1, 1})}},
      {.what = "a value beyond 32 bits",
       .text = "A 2147483648 0\r\n",
       .strict = {.code = 106, .n = 0, .targets = {}, .store = ""}},
      {.what = "a five-character label",
       .text = "ABCDE 1 0\r\n",
       .strict = {.code = 0, .n = 2, .targets = {0}, .store = records({1, 1})}},
      {.what = "a six-character label",
       .text = "ABCDEF 1 0\r\n",
       .strict = {.code = 201, .n = 0, .targets = {}, .store = ""},
       .lenient = Converted{.code = 0, .n = 2, .targets = {0}, .store = records({1, 1})}},
      {.what = "a long label in pass 2",
       .text = "A 1 0\r\nBCDEFGHIJ 1 1\r\n",
       .strict = {.code = 201, .n = 0, .targets = {}, .store = records({1, 1})},
       .lenient = Converted{.code = 0, .n = 2, .targets = {0, 1}, .store = records({1, 1, 1, 1})}},
      {.what = "a label that runs into the end",
       .text = "A 1 0\r\nB",
       .strict = {.code = 201, .n = 0, .targets = {}, .store = records({1, 1})}},
      {.what = "a first line without a value",
       .text = "A \r\nB 1\r\n",
       .strict = {.code = 201, .n = 0, .targets = {}, .store = ""}},
      {.what = "an empty text",
       .text = "",
       .strict = {.code = 201, .n = 0, .targets = {}, .store = ""}},
      {.what = "a text of blanks",
       .text = "   \r\n \t ",
       .strict = {.code = 201, .n = 0, .targets = {}, .store = ""}},
  };
  // Comparisons are EXPECT, not ASSERT, so one wrong row does not hide the rows after it.
  for (const ConversionCase& c : cases) {
    EXPECT_EQ(convert(c.text, LimitPolicy::strict), c.strict) << "strict: " << c.what;
    // Without an entry of its own, lenient must give the strict result in full, store bytes
    // included, so a row that omits it still tests both policies.
    EXPECT_EQ(convert(c.text, LimitPolicy::lenient), c.lenient.value_or(c.strict))
        << "lenient: " << c.what;
  }
}

// Unlike the label length and the 16-bit range, the limits of 255 values per pattern and 255
// patterns are not relaxed by the lenient policy. Each is tested at the last size that fits and at
// the first that does not.
TEST(ConvertTrainingText, CapacityLimitsHoldUnderBothPolicies) {
  for (const LimitPolicy policy : {LimitPolicy::strict, LimitPolicy::lenient}) {
    // The first argument of text_of_size is the number of values per pattern, the second the
    // number of patterns.
    const Converted widest = convert(text_of_size(255, 1), policy);
    EXPECT_EQ(widest.code, 0);
    EXPECT_EQ(widest.n, 255);
    // Only the code is compared, so this does not pin down whether a store file was left.
    EXPECT_EQ(convert(text_of_size(256, 1), policy).code, 201);

    // Two values per pattern keep the width far from its own limit, so the number of patterns
    // alone decides the outcome. The store then has 255 times 2 records, which is 1020 bytes.
    const Converted most = convert(text_of_size(2, 255), policy);
    EXPECT_EQ(most.code, 0);
    EXPECT_EQ(most.targets.size(), 255u);
    // The 256th pattern stops the conversion only once the earlier ones are written. The store
    // comparison relies on text_of_size giving both texts the same first 255 patterns.
    const Converted too_many = convert(text_of_size(2, 256), policy);
    EXPECT_EQ(too_many.code, 201);
    // The store holds the first 255 patterns.
    EXPECT_EQ(too_many.store, most.store);
  }
}

// A text that cannot be opened must stop the conversion before the store is created, so that a
// wrong name leaves no stray file.
TEST(ConvertTrainingText, MissingTextStopsWith2) {
  TempDir dir;
  trainset::TrainingSet set;
  // The helper runs the lambda, checks for the given code and hands back the error, which lets the
  // test look at more than the code.
  const auto error = testing_support::expect_runtime_error(2, [&] {
    trainset::convert_training_text({dir.file("none.txt"), dir.file("none1.dat")}, set,
                                    LimitPolicy::strict);
  });
  // Has to be an ASSERT: the next line dereferences the result, which is empty when the expected
  // error did not come.
  ASSERT_TRUE(error);
  // The same file is read in two passes, so the location tells that it was the first opening that
  // failed.
  EXPECT_EQ(error->location, system::where::text_open_first_pass);
  EXPECT_FALSE(testing_support::file_exists(dir.file("none1.dat")));
}

// Pins the full wording of the explanations, with the position and any hint in parentheses about
// the likely cause. A change to one message or to the choice of hint has to be matched here.
TEST(ConvertTrainingText, LimitExplanationsNameTheLimitAndTheLineEnds) {
  const struct {
    std::string text;
    // Must fit the explanation: 201 for limits and for labels or values that are absent, 106 for a
    // word that is not a whole number.
    int code;
    std::string explanation;  // after the text's name
    // Lenient is chosen where strict would stop earlier or word the hint differently. The label
    // "a,0,0" with its line end and what follows exceeds five characters, so only lenient reaches
    // the end of the text; the hint for "Iris setosa" mentions the five-character limit only under
    // strict.
    LimitPolicy policy = LimitPolicy::strict;
  } cases[] = {
      {.text = "ABCDEF 1 0\r\n",
       .code = 201,
       .explanation = ":1:1: the label is longer than 5 characters"},
      {.text = "A 1 0\r\nB",
       .code = 201,
       .explanation = ":2:1: the label runs into the end of the text without a space or tab"},
      {.text = "A 1 40000\r\n",
       .code = 201,
       .explanation = ":1:5: 40000 is outside -32768 ... 32767"},
      {.text = "A \r\n",
       .code = 201,
       .explanation = ":1:3: the first line has no value after its label"},
      {.text = "A 1 0\nB 0 1\n",
       .code = 106,
       .explanation =
           ":2:1: \"B\" is not a whole number (the first line ends with a line feed alone; "
           "training texts need CR LF line ends)"},
      // What the stop most likely means.
      {.text = "\r\nA 1 0\nB 0 1\n",
       .code = 106,
       .explanation =
           ":3:1: \"B\" is not a whole number (the first line ends with a line feed alone; "
           "training texts need CR LF line ends)"},
      {.text = "a 0 0 0\r\nb 0 1 1\r\nc 1 1\r\nd 1 1 1\r\n",
       .code = 106,
       .explanation = ":4:1: \"d\" is not a whole number (line 3 has 2 values where the first "
                      "line has 3, so the label that begins line 4 was read as a value)"},
      {.text = "A 1 0\r\nB 1\r\n\r\nC 0 1\r\n",
       .code = 106,
       .explanation = ":4:1: \"C\" is not a whole number (line 2 has 1 value where the first "
                      "line has 2, so the label that begins line 4 was read as a value)"},
      {.text = "A 1 0 0\r\nB 1\r\n 0\r\nC 1 1 1\r\n",
       .code = 106,
       .explanation = ":4:1: \"C\" is not a whole number (lines 2 to 3 have 2 values where the "
                      "first line has 3, so the label that begins line 4 was read as a value)"},
      {.text = "A 1 0\r\nB 1 x\r\n",
       .code = 106,
       .explanation = ":2:5: \"x\" is not a whole number"},
      {.text = " A 1 0\r\n",
       .code = 106,
       .explanation = ":1:2: \"A\" is not a whole number (the first line begins with a blank, so "
                      "its label is empty and what follows is read as values; a line begins "
                      "with its label)"},
      {.text = " 7 0 1\r\nB 1 1\r\n",
       .code = 106,
       .explanation = ":2:1: \"B\" is not a whole number (the first line begins with a blank, so "
                      "its label is empty and every pattern has 3 values, the first word after "
                      "the blank included; a line begins with its label)"},
      {.text = "a, 0, 0\r\n",
       .code = 106,
       .explanation = ":1:4: \"0,\" is not a whole number (values are separated by blanks: "
                      "spaces, tabs or line ends, not commas)"},
      {.text = "a 0;1\r\n",
       .code = 106,
       .explanation = ":1:3: \"0;1\" is not a whole number (values are separated by blanks: "
                      "spaces, tabs or line ends, not semicolons)"},
      {.text = "a;0;0;0\r\n",
       .code = 201,
       .explanation = ":1:1: the label is longer than 5 characters (values are separated by "
                      "blanks: spaces, tabs or line ends, not semicolons)"},
      {.text = "a,0,0\r\nb,1,1\r\n",
       .code = 201,
       .explanation = ":1:1: the label runs into the end of the text without a space or tab "
                      "(values are separated by blanks: spaces, tabs or line ends, not commas)",
       .policy = LimitPolicy::lenient},
      // Where a spreadsheet's habits show: a header row, decimals, a label
      // of two words, and a first line shorter than the rest.
      {.text = "name x1 x2 t\r\nA 0 0 0\r\n",
       .code = 106,
       .explanation = ":1:6: \"x1\" is not a whole number (the first line looks like column "
                      "names, a header row; a training text begins with its first pattern, so "
                      "leave the header out)"},
      {.text = "label x1 target\r\nA 0 1\r\n",
       .code = 106,
       .explanation = ":1:7: \"x1\" is not a whole number (the first line looks like column "
                      "names, a header row; a training text begins with its first pattern, so "
                      "leave the header out)",
       .policy = LimitPolicy::lenient},
      {.text = "Iris setosa 5 3 1\r\n",
       .code = 106,
       .explanation = ":1:6: \"setosa\" is not a whole number (a label ends at its first "
                      "blank, so \"Iris\" is the label and \"setosa\" was read as a value; a "
                      "label is one word of at most 5 characters)"},
      {.text = "Iris setosa 5 3 1\r\n",
       .code = 106,
       .explanation = ":1:6: \"setosa\" is not a whole number (a label ends at its first "
                      "blank, so \"Iris\" is the label and \"setosa\" was read as a value; a "
                      "label is one word, such as \"Iris_setosa\")",
       .policy = LimitPolicy::lenient},
      {.text = "A 1 2 1\r\nIris setosa 5 3 1\r\n",
       .code = 106,
       .explanation = ":2:6: \"setosa\" is not a whole number (a label ends at its first "
                      "blank, so \"Iris\" is the label and \"setosa\" was read as a value; a "
                      "label is one word of at most 5 characters)"},
      // A word that begins with no letter, or stands after a value, is no
      // label's or column's name; a later line of words is no header.
      {.text = "A 1 2 1\r\nname x1 x2 t\r\n",
       .code = 106,
       .explanation = ":2:6: \"x1\" is not a whole number"},
      {.text = "A x\r\nB 0\r\n", .code = 106, .explanation = ":1:3: \"x\" is not a whole number"},
      {.text = "A 0 x 0\r\n", .code = 106, .explanation = ":1:5: \"x\" is not a whole number"},
      {.text = "A #1 0\r\n", .code = 106, .explanation = ":1:3: \"#1\" is not a whole number"},
      {.text = "A 5.1 0 1\r\n",
       .code = 106,
       .explanation = ":1:3: \"5.1\" is not a whole number (values are whole numbers: multiply "
                      "every value of an input by the same power of ten, 5.1 by 10 as 51)"},
      {.text = "A 0 0\r\nB -0.25 1\r\n",
       .code = 106,
       .explanation = ":2:3: \"-0.25\" is not a whole number (values are whole numbers: "
                      "multiply every value of an input by the same power of ten, -0.25 by 100 "
                      "as -25)"},
      {.text = "A .5 1\r\n",
       .code = 106,
       .explanation = ":1:3: \".5\" is not a whole number (values are whole numbers: multiply "
                      "every value of an input by the same power of ten, .5 by 10 as 5)"},
      {.text = "A 1.2.3 1\r\n",
       .code = 106,
       .explanation = ":1:3: \"1.2.3\" is not a whole number"},
      {.text = "A 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n",
       .code = 201,
       .explanation = ":4:7: the label runs into the end of the text without a space or tab (the "
                      "first line has 2 values, which set the count for every pattern; line 2 "
                      "holds more, so the patterns after it are read shifted)"},
      {.text = "A 0 0\r\nB 0 1 0\r\nCCC 10 0 0\r\n",
       .code = 201,
       .explanation = ":2:7: the label is longer than 5 characters (the first line has 2 "
                      "values, which set the count for every pattern; line 2 holds more, so "
                      "the patterns after it are read shifted)"},
  };
  // A new directory and a new set for each case keep a failed conversion from influencing the next
  // one.
  for (const auto& c : cases) {
    TempDir dir;
    testing_support::write_file(dir.file("t.txt"), c.text);
    trainset::TrainingSet set;
    const auto error = testing_support::expect_runtime_error(c.code, [&] {
      trainset::convert_training_text({dir.file("t.txt"), dir.file("t1.dat")}, set, c.policy);
    });
    // A missing error ends the whole test here, with the text shown, because the explanation could
    // not be read; a wrong explanation below lets the remaining cases run.
    ASSERT_TRUE(error) << c.text;
    // The explanation starts with the text's path, which differs from directory to directory and
    // is therefore put in front at run time.
    EXPECT_EQ(error->explanation, dir.file("t.txt") + c.explanation);
  }
}

// Each text's warnings, after the text's name.
std::vector<std::string> warnings_of(const std::string& text, LimitPolicy policy) {
  // No error is caught here, so the texts passed in must convert under the given policy; one that
  // breaks a limit fails the test by its exception.
  TempDir dir;
  testing_support::write_file(dir.file("t.txt"), text);
  trainset::TrainingSet set;
  std::vector<std::string> told;
  for (const trainset::TextWarning& warning :
       trainset::convert_training_text({dir.file("t.txt"), dir.file("t1.dat")}, set, policy)) {
    // Cuts off as many characters as the path has, without checking that they are the path. A
    // message shorter than that would make substr throw.
    told.push_back(warning.message.substr(dir.file("t.txt").size()));
  }
  return told;
}

// These texts all convert without an error, but probably not as their writer meant. The expected
// lists are complete and in order, so an extra warning fails as much as a missing one, and an
// empty list states that the text must draw none.
TEST(ConvertTrainingText, WarnsWhereATextMostLikelyMeansSomethingElse) {
  // Some rows show one warning displacing another. In "1 0 0" and "2 0 1", each ended by a line
  // feed alone, the values are 0, 0, 2, 0, 1, so n is 5; the line end is reported, not the numeric
  // label. In "B 1 0 X 1 2" with n = 2, the pattern X begins mid-line, so the shift is reported
  // and its target 2 is not. Several odd targets share one warning, placed at the first of them.
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> warnings;
  } cases[] = {
      {.what = "no labels: the first column became them",
       .text = "0 0 0\r\n0 1 1\r\n1 0 1\r\n1 1 1\r\n",
       .warnings = {":1:1: warning: every label is a whole number, so the first number of each "
                    "line is read as its label, not as a value, and every pattern has 2 values "
                    "(a line begins with its label)"}},
      {.what = "labels that are numbers in any form, after an empty line",
       .text = "\r\n$1 0\r\n-2 1\r\n+0 1\r\n",
       .warnings = {":2:1: warning: every label is a whole number, so the first number of each "
                    "line is read as its label, not as a value, and every pattern has 1 values "
                    "(a line begins with its label)"}},
      {.what = "one label that is not a number", .text = "1 0 0\r\nB 0 1\r\n", .warnings = {}},
      {.what = "a first line ended by a line feed alone is told instead",
       .text = "1 0 0\n2 0 1\n",
       .warnings = {":1:6: warning: the first line ends with a line feed alone, so its values "
                    "run on into the following lines and every pattern has 5 values (training "
                    "texts need CR LF line ends)"}},
      {.what = "that line end is told where it stands, after an empty line",
       .text = "\r\n1 0 0\n2 0 1\n",
       .warnings = {":2:6: warning: the first line ends with a line feed alone, so its values "
                    "run on into the following lines and every pattern has 5 values (training "
                    "texts need CR LF line ends)"}},
      {.what = "a first line that begins with a blank, then a number",
       .text = " 7 0 1\r\n",
       .warnings = {":1:1: warning: the first line begins with a blank, so its label is empty "
                    "and every pattern has 3 values, the first word after the blank included "
                    "(a line begins with its label)",
                    ":1:7: warning: the text ends inside pattern 1; its missing values (1 of 3) "
                    "read as 0"}},
      {.what = "a target neither 0 nor 1",
       .text = "A 1 1\r\nB 0 2\r\nC 1 0\r\n",
       .warnings = {":2:5: warning: the target 2 of pattern 2 is neither 0 nor 1"}},
      {.what = "targets neither 0 nor 1: how many, where the first stands",
       .text = "A 1 1\r\nB 0 2\r\nC 1 -1\r\n",
       .warnings = {":2:5: warning: 2 patterns have a target neither 0 nor 1 (the first is 2)"}},
      {.what = "a target read after a shift is none",
       .text = "A 1 0\r\nB 1 0 X 1 2\r\n",
       .warnings = {":2:7: warning: a pattern begins in the middle of a line, after the 2 values "
                    "of pattern 2 (a line with more or fewer values than the first line shifts "
                    "every pattern after it)"}},
      {.what = "a value missing at the end is told where the line ends",
       .text = "A 1 2 0\r\nB 4 5\r\n\r\n",
       .warnings = {":2:6: warning: the text ends inside pattern 2; its missing values (1 of 3) "
                    "read as 0"}},
      {.what = "every value missing after the last label",
       .text = "A 1 0\r\nB \r\n",
       .warnings = {":2:3: warning: the text ends inside pattern 2; its missing values (2 of 2) "
                    "read as 0"}},
  };
  for (const auto& c : cases) {
    // The warnings must not depend on the policy, so the texts stay within the strict limits.
    for (const LimitPolicy policy : {LimitPolicy::strict, LimitPolicy::lenient}) {
      EXPECT_EQ(warnings_of(c.text, policy), c.warnings) << c.what;
    }
  }
}

// Works on hand-made warnings, which lets the test choose kinds, counts and names freely without a
// text that would produce them.
TEST(TellTargetNot0Or1, AddsTheRulesConsequenceOrLeavesTheWarningOut) {
  using trainset::TextWarning;
  // The target warning stands between two of other kinds, so the checks can show that its
  // neighbours keep their place and wording. It stays const as the reference from which each part
  // starts again.
  const std::vector<TextWarning> found = {
      {TextWarning::Kind::pattern_shifted, "t:1:7: warning: shifted"},
      {TextWarning::Kind::target_not_0_or_1, "t:2:5: warning: the target 2 of pattern 2"},
      {TextWarning::Kind::values_missing, "t:3:2: warning: missing"},
  };
  // The function edits the list it is given, so it gets a copy.
  std::vector<TextWarning> told = found;
  // The consequence is appended to the existing message after ", so "; the position and the first
  // words stay as they were.
  trainset::tell_target_not_0_or_1(told, "it is never corrected");
  // Guards the indexing below, which would read past the end if a warning had been dropped.
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[1].message, "t:2:5: warning: the target 2 of pattern 2, so it is never corrected");
  EXPECT_EQ(told[2].message, found[2].message);

  // Of more than one, the words for many, and the patterns named.
  told = found;
  // A count above one selects the wording for many, the third argument, in place of the second.
  told[1].count = 2;
  // When set, the names follow the consequence after a colon; in the first part they are left
  // unset and nothing is added after it.
  told[1].named = "B (2), C (3)";
  // Only the ending changes: the message still begins with the words for a single target, because
  // the function appends and does not rebuild the sentence from the count.
  trainset::tell_target_not_0_or_1(told, "it is never corrected", "none is ever corrected");
  EXPECT_EQ(told[1].message,
            "t:2:5: warning: the target 2 of pattern 2, so none is ever "
            "corrected: B (2), C (3)");

  // Starts over from the reference, which also clears the count and the names set above.
  told = found;
  // Where a rule gives no consequence to tell, the warning is removed from the list, not left
  // without an ending.
  trainset::tell_target_not_0_or_1(told, "");
  ASSERT_EQ(told.size(), 2u);
  // Checking both kinds shows that the right entry was removed and that the other two kept their
  // order.
  EXPECT_EQ(told[0].kind, TextWarning::Kind::pattern_shifted);
  EXPECT_EQ(told[1].kind, TextWarning::Kind::values_missing);
}

}  // namespace

}  // namespace trainers
