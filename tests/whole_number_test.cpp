/*
 * Checks parse_whole_number against one table, which pairs a run of characters with the 32-bit
 * value it must give, or with nothing where the run must be refused. The accepted rows come first:
 * decimal digits or hexadecimal ones after $, with an optional sign in front and leading zeros
 * allowed. The refused rows cover values out of range, missing digits, misplaced signs and stray
 * bytes.
 */
#include "trainset/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace trainers {

namespace {

// Hexadecimal stands for 32 bits, decimal for a value: $FFFFFFFF is -1 and its negation 1, while
// 2147483648 is refused. -$80000000 stays INT32_MIN, because negating that value wraps round to
// itself in 32 bits. Leading zeros do not count as digits: $000000001 is 1, but $123456789 needs
// more than 32 bits.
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
      // 20 digits: 2^64 + 1, which is 1 in 64 bits, and the largest of them.
      {.run = "18446744073709551617", .value = std::nullopt},
      {.run = "99999999999999999999", .value = std::nullopt},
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
    // EXPECT_EQ lets the loop go on, so one failing row does not hide later ones; the quotes make
    // an empty run visible.
    EXPECT_EQ(trainset::parse_whole_number(c.run), c.value) << "\"" << c.run << "\"";
  }
}

}  // namespace

}  // namespace trainers
