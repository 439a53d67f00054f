#include "trainset/training_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "tests/test_support.h"

namespace {

using testing_support::bytes;
using testing_support::TempDir;
using testing_support::text_of_size;
using trainset::END_OF_TEXT;
using trainset::LimitPolicy;
using trainset::RuntimeError;
using trainset::TextScanner;

TEST(TextScanner, ReadCharReturnsEveryByteThenCtrlZAtThePhysicalEnd) {
  TextScanner scanner(std::string("a\x1a\n", 3), "t");
  EXPECT_EQ(scanner.read_char(), 'a');
  EXPECT_EQ(scanner.read_char(), END_OF_TEXT);
  EXPECT_FALSE(scanner.at_physical_end());
  EXPECT_EQ(scanner.read_char(), '\n');
  EXPECT_TRUE(scanner.at_physical_end());
  EXPECT_EQ(scanner.read_char(), END_OF_TEXT);
  EXPECT_EQ(scanner.read_char(), END_OF_TEXT);
}

TEST(TextScanner, SeekEolnAndSeekEofStopWithoutConsuming) {
  const struct {
    std::string text;
    bool eoln, eof;
    int next;  // read_char after seek_eoln
  } cases[] = {
      {.text = " \t\n 5", .eoln = false, .eof = false, .next = '5'},
      {.text = " \r\n", .eoln = true, .eof = true, .next = '\r'},
      {.text = "\r\n7", .eoln = true, .eof = false, .next = '\r'},
      {.text = "\x1a 5", .eoln = true, .eof = true, .next = END_OF_TEXT},
      {.text = "", .eoln = true, .eof = true, .next = END_OF_TEXT},
      {.text = "\x01\x1f X", .eoln = false, .eof = false, .next = 'X'},
      {.text = " \x80", .eoln = false, .eof = false, .next = 0x80},
  };
  for (const auto& c : cases) {
    TextScanner eoln(c.text, "t");
    EXPECT_EQ(eoln.seek_eoln(), c.eoln) << "seek_eoln on \"" << c.text << "\"";
    TextScanner eof(c.text, "t");
    EXPECT_EQ(eof.seek_eof(), c.eof) << "seek_eof on \"" << c.text << "\"";
    EXPECT_EQ(eoln.read_char(), c.next) << "after seek_eoln on \"" << c.text << "\"";
  }
  TextScanner after_cr("\r\n7", "t");
  EXPECT_FALSE(after_cr.seek_eof());
  EXPECT_EQ(after_cr.read_char(), '7');
}

TEST(ParseWholeNumber, TableOfRuns) {
  const struct {
    std::string_view run;
    std::optional<std::int32_t> value;  // nothing: not a whole number
  } cases[] = {
      {.run = "0", .value = 0},
      {.run = "+7", .value = 7},
      {.run = "-7", .value = -7},
      {.run = "00012", .value = 12},
      {.run = "$ff", .value = 255},
      {.run = "$Ff", .value = 255},
      {.run = "+$10", .value = 16},
      {.run = "-$10", .value = -16},
      {.run = "$FFFFFFFF", .value = -1},
      {.run = "-$FFFFFFFF", .value = 1},
      {.run = "$80000000", .value = INT32_MIN},
      {.run = "-$80000000", .value = INT32_MIN},
      {.run = "$000000001", .value = 1},
      {.run = "$00000000000000000000000000000", .value = 0},
      {.run = "2147483647", .value = INT32_MAX},
      {.run = "-2147483648", .value = INT32_MIN},
      {.run = "-0", .value = 0},
      {.run = "00000000000000000000000000000001", .value = 1},
      {.run = "12345678", .value = 12345678},
      {.run = "-99999999", .value = -99999999},
      {.run = "123456789", .value = 123456789},
      {.run = "00000000", .value = 0},
      {.run = "90817263", .value = 90817263},
      {.run = "", .value = std::nullopt},
      {.run = "2147483648", .value = std::nullopt},
      {.run = "-2147483649", .value = std::nullopt},
      {.run = "99999999999999999999999999999999", .value = std::nullopt},
      {.run = "$123456789", .value = std::nullopt},
      {.run = "$", .value = std::nullopt},
      {.run = "+", .value = std::nullopt},
      {.run = "-", .value = std::nullopt},
      {.run = "+$", .value = std::nullopt},
      {.run = "1-", .value = std::nullopt},
      {.run = "$g", .value = std::nullopt},
      {.run = "$1g", .value = std::nullopt},
      {.run = "1.5", .value = std::nullopt},
      {.run = "++1", .value = std::nullopt},
      {.run = "+-1", .value = std::nullopt},
      {.run = "$-1", .value = std::nullopt},
      {.run = "$$1", .value = std::nullopt},
      {.run = "12a", .value = std::nullopt},
      // The bytes just below "0" and just above "9", at either end.
      {.run = "/1234567", .value = std::nullopt},
      {.run = "1234567:", .value = std::nullopt},
      {.run = "123456789:", .value = std::nullopt},
      {.run = "12 4", .value = std::nullopt},
      {.run = "ff", .value = std::nullopt},
      {.run = "\x80", .value = std::nullopt},
      {.run = "1\xff", .value = std::nullopt},
      {.run = "B", .value = std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trainset::parse_whole_number(c.run), c.value) << "\"" << c.run << "\"";
  }
}

TEST(TextScanner, ReadIntTakesTheRunAfterTheBlanks) {
  const std::string long_run(trainset::MAX_VALUE_TEXT, '0');
  // A run that the scanner's buffer ends in the middle of.
  const std::string across_buffer = std::string(TextScanner::READ_BUFFER - 3, ' ') + "-123456 9";
  const struct {
    std::string text;
    std::int32_t value;
    int next;  // read_char after the value
  } cases[] = {
      {.text = "0", .value = 0, .next = END_OF_TEXT},
      {.text = "+7 ", .value = 7, .next = ' '},
      {.text = "-7\r", .value = -7, .next = '\r'},
      {.text = "  \r\n\t\x01 12 x", .value = 12, .next = ' '},
      {.text = "12\x1a"
               "5",
       .value = 12,
       .next = END_OF_TEXT},
      {.text = long_run.substr(1) + "1", .value = 1, .next = END_OF_TEXT},
      {.text = across_buffer, .value = -123456, .next = ' '},
      // An ended text yields 0 without a message.
      {.text = "", .value = 0, .next = END_OF_TEXT},
      {.text = " \r\n ", .value = 0, .next = END_OF_TEXT},
      {.text = "\x1a 5", .value = 0, .next = END_OF_TEXT},
  };
  for (const auto& c : cases) {
    TextScanner scanner(c.text, "t");
    EXPECT_EQ(scanner.read_int(), c.value) << "\"" << c.text << "\"";
    EXPECT_EQ(scanner.read_char(), c.next) << "\"" << c.text << "\"";
  }
  TextScanner across(across_buffer, "t");
  across.read_int();
  // The scanner stands at the blank after the run.
  EXPECT_EQ(across.position().column, static_cast<int>(across_buffer.find(" 9")) + 1);
}

TEST(TextScanner, ReadIntStopsWith106OnAnythingElse) {
  const std::string too_long(trainset::MAX_VALUE_TEXT + 1, '0');
  for (const std::string& text :
       {std::string("1.5"), std::string("$"), std::string("\x80 1"), too_long, too_long + "1"}) {
    TextScanner scanner(text, "t");
    testing_support::expect_runtime_error(trainset::INVALID_NUMBER, [&] { scanner.read_int(); });
  }
}

TEST(TextScanner, ExplanationsSayWhere) {
  TextScanner first("A 1", "and.txt");
  const auto label = testing_support::expect_runtime_error(106, [&] { first.read_int(); });
  ASSERT_TRUE(label);
  EXPECT_EQ(label->explanation, "and.txt:1:1: \"A\" is not a whole number");
  EXPECT_EQ(label->location, trainset::where::value_not_a_number);

  TextScanner second("A 1 0\r\nB 1 x7\r\n", "and.txt");
  trainset::skip_label(second, LimitPolicy::strict);
  second.read_int();
  second.read_int();
  trainset::skip_label(second, LimitPolicy::strict);
  second.read_int();
  const auto later = testing_support::expect_runtime_error(106, [&] { second.read_int(); });
  ASSERT_TRUE(later);
  EXPECT_EQ(later->explanation, "and.txt:2:5: \"x7\" is not a whole number");

  // The run as it stood, escaped as every explanation escapes, and only its
  // first 32 bytes of a longer run, which is refused for its length.
  const std::string sevens(32, '7');
  const std::string too_long = "...\" is too long: a value may have at most 32 characters";
  const struct {
    std::string text;
    std::string shown;
  } runs[] = {
      {.text = "\x80\"\\\x7f~", .shown = "\\x80\\\"\\\\\\x7f~\" is not a whole number"},
      {.text = sevens + " 1", .shown = sevens + "\" is not a whole number"},
      {.text = sevens + "7 1", .shown = sevens + too_long},
      {.text = std::string(31, '0') + "01 1", .shown = std::string(32, '0') + too_long},
      {.text = std::string(9000, '7'), .shown = sevens + too_long},
  };
  for (const auto& c : runs) {
    TextScanner scanner(c.text, "t");
    const auto error = testing_support::expect_runtime_error(106, [&] { scanner.read_int(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->explanation, "t:1:1: \"" + c.shown);
  }
}

TEST(SkipLabel, ConsumesThroughTheFirstSpaceOrTab) {
  for (const std::string text : {"A 1", "ABCDE\t1", " 1", "\t1", "A\x1a 1"}) {
    TextScanner scanner(text, "t");
    trainset::skip_label(scanner, LimitPolicy::strict);
    EXPECT_EQ(scanner.read_char(), '1') << text;
  }
  TextScanner long_label("ABCDEFGHIJKL 1", "t");
  trainset::skip_label(long_label, LimitPolicy::lenient);
  EXPECT_EQ(long_label.read_char(), '1');
}

// What convert_training_text left: the run-time error code (0 for none),
// n, the targets and the bytes of the pattern store.
struct Converted {
  int code = 0;
  int n = 0;
  std::vector<int> targets;
  std::string store;
  bool operator==(const Converted&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Converted& c) {
  out << "code " << c.code << ", n " << c.n << ", targets {";
  for (const int t : c.targets)
    out << t << ' ';
  out << "}, store";
  for (const unsigned char b : c.store)
    out << ' ' << static_cast<int>(b);
  return out;
}

Converted convert(const std::string& text, LimitPolicy policy) {
  TempDir dir;
  testing_support::write_file(dir.file("t.txt"), text);
  const trainset::FileNames names{dir.file("t.txt"), dir.file("t1.dat")};
  trainset::TrainingSet set;
  Converted result;
  try {
    trainset::convert_training_text(names, set, policy);
    result.n = set.n;
    for (int k = 1; k <= set.pattern_count; ++k) {
      result.targets.push_back(set.target(k));
    }
  } catch (const RuntimeError& error) {
    result.code = error.code;
  }
  if (testing_support::file_exists(names.store_name)) {
    result.store = testing_support::read_file(names.store_name);
  }
  return result;
}

// The store bytes of little-endian 16-bit records.
std::string records(std::initializer_list<int> values) {
  std::string result;
  for (const int v : values) {
    const auto u = static_cast<std::uint16_t>(v);
    result += static_cast<char>(u & 0xFF);
    result += static_cast<char>(u >> 8);
  }
  return result;
}

struct ConversionCase {
  const char* what;
  std::string text;
  Converted strict;
  std::optional<Converted> lenient = std::nullopt;  // when it differs from the strict result
};

TEST(ConvertTrainingText, TableOfTexts) {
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
  for (const ConversionCase& c : cases) {
    EXPECT_EQ(convert(c.text, LimitPolicy::strict), c.strict) << "strict: " << c.what;
    EXPECT_EQ(convert(c.text, LimitPolicy::lenient), c.lenient.value_or(c.strict))
        << "lenient: " << c.what;
  }
}

TEST(ConvertTrainingText, CapacityLimitsHoldUnderBothPolicies) {
  for (const LimitPolicy policy : {LimitPolicy::strict, LimitPolicy::lenient}) {
    const Converted widest = convert(text_of_size(255, 1), policy);
    EXPECT_EQ(widest.code, 0);
    EXPECT_EQ(widest.n, 255);
    EXPECT_EQ(convert(text_of_size(256, 1), policy).code, 201);

    const Converted most = convert(text_of_size(2, 255), policy);
    EXPECT_EQ(most.code, 0);
    EXPECT_EQ(most.targets.size(), 255u);
    const Converted too_many = convert(text_of_size(2, 256), policy);
    EXPECT_EQ(too_many.code, 201);
    // The store holds the first 255 patterns.
    EXPECT_EQ(too_many.store, most.store);
  }
}

TEST(ConvertTrainingText, MissingTextStopsWith2) {
  TempDir dir;
  trainset::TrainingSet set;
  const auto error = testing_support::expect_runtime_error(2, [&] {
    trainset::convert_training_text({dir.file("none.txt"), dir.file("none1.dat")}, set,
                                    LimitPolicy::strict);
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->location, trainset::where::text_open_first_pass);
  EXPECT_FALSE(testing_support::file_exists(dir.file("none1.dat")));
}

TEST(ConvertTrainingText, LimitExplanationsNameTheLimitAndTheLineEnds) {
  const struct {
    std::string text;
    int code;
    std::string explanation;  // after the text's name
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
  };
  for (const auto& c : cases) {
    TempDir dir;
    testing_support::write_file(dir.file("t.txt"), c.text);
    trainset::TrainingSet set;
    const auto error = testing_support::expect_runtime_error(c.code, [&] {
      trainset::convert_training_text({dir.file("t.txt"), dir.file("t1.dat")}, set,
                                      LimitPolicy::strict);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->explanation, dir.file("t.txt") + c.explanation);
  }
}

}  // namespace
