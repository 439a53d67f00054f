/*
 * Checks how a TextScanner walks a training text held in memory: single bytes, the look-ahead for
 * line and text end, whole numbers, and the wording of its errors. The cases build a scanner on a
 * short text, make one call, and often follow it with read_char to see where the scanner was left.
 * Calls on one scanner share its position, so their order is part of each check. Failures are
 * caught through expect_runtime_error, whose result carries the explanation compared here.
 */
#include "trainset/text_scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"
#include "trainset/training_text.h"

namespace trainers {

namespace {

using trainset::END_OF_TEXT;
using trainset::LimitPolicy;
using trainset::TextScanner;

// END_OF_TEXT comes back both for a Ctrl-Z byte inside the text and for reads past the last byte,
// so only at_physical_end tells them apart. The inner Ctrl-Z is consumed like any other byte, and
// reading past the end can be repeated.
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

// A lone line feed and control bytes such as 0x01 count as blanks, while a carriage return ends
// the line. Byte 0x80 is no blank and must come back as 128, not as a negative char.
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
    // Needs its own scanner: seek_eof also passes line ends, which would spoil the read_char check
    // on the first one.
    TextScanner eof(c.text, "t");
    EXPECT_EQ(eof.seek_eof(), c.eof) << "seek_eof on \"" << c.text << "\"";
    EXPECT_EQ(eoln.read_char(), c.next) << "after seek_eoln on \"" << c.text << "\"";
  }
  TextScanner after_cr("\r\n7", "t");
  EXPECT_FALSE(after_cr.seek_eof());
  EXPECT_EQ(after_cr.read_char(), '7');
}

TEST(TextScanner, ReadIntTakesTheRunAfterTheBlanks) {
  // Exactly at the length limit; the case below swaps one zero for a final 1, keeping the length
  // and giving the value 1.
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
  // The run has 7 characters after READ_BUFFER - 3 blanks, so the blank behind it has index
  // READ_BUFFER + 4 and, counted from 1, column READ_BUFFER + 5.
  TextScanner across(across_buffer, "t");
  across.read_int();
  // The scanner stands at the blank after the run.
  EXPECT_EQ(across.position().column, static_cast<int>(across_buffer.find(" 9")) + 1);
}

TEST(TextScanner, ReadIntStopsWith106OnAnythingElse) {
  // One character over the limit. Its value would be 0, so only the length can cause the refusal.
  const std::string too_long(trainset::MAX_VALUE_TEXT + 1, '0');
  for (const std::string& text :
       {std::string("1.5"), std::string("$"), std::string("\x80 1"), too_long, too_long + "1"}) {
    TextScanner scanner(text, "t");
    testing_support::expect_runtime_error(system::INVALID_NUMBER, [&] { scanner.read_int(); });
  }
}

TEST(TextScanner, ExplanationsSayWhere) {
  TextScanner first("A 1", "and.txt");
  const auto label = testing_support::expect_runtime_error(106, [&] { first.read_int(); });
  ASSERT_TRUE(label);
  EXPECT_EQ(label->explanation, "and.txt:1:1: \"A\" is not a whole number");
  EXPECT_EQ(label->location, system::where::value_not_a_number);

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
  // The expected text leaves out the position and the opening quote, which the loop puts in front.
  // 32 sevens pass the length check and fail as a number; 33 characters fail for length, even when
  // they spell 1 with leading zeros.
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

}  // namespace

}  // namespace trainers
