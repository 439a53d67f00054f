/*
 * A single table checks both functions: a row holds raw bytes, their escaped form, and that form
 * inside double quotes.
 */
#include "system/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace trainers {

namespace {

TEST(ShownText, EscapesEveryByteThatIsNotPrintableAscii) {
  const struct {
    // A std::string built with a length keeps the NUL row at 3 bytes; a C string would end after
    // the a.
    std::string bytes;
    const char* shown;
    // Double quotes are escaped only here: "x" passes through shown_text unchanged.
    const char* quoted;
  } cases[] = {
      {"", "", "\"\""},
      {"and.txt", "and.txt", "\"and.txt\""},
      {"a b~", "a b~", "\"a b~\""},
      {std::string("a\0b", 3), "a\\0b", "\"a\\0b\""},
      {"\t\n\r", "\\t\\n\\r", "\"\\t\\n\\r\""},
      {"\x1b[31m", "\\x1b[31m", "\"\\x1b[31m\""},
      {"\x01\x1a\x1f", "\\x01\\x1a\\x1f", "\"\\x01\\x1a\\x1f\""},
      {"\x7f", "\\x7f", "\"\\x7f\""},
      {"\x80\xe9\xff", "\\x80\\xe9\\xff", "\"\\x80\\xe9\\xff\""},
      // A backslash is escaped too, so that every escape reads back one way.
      {"C:\\ab", "C:\\\\ab", "\"C:\\\\ab\""},
      {"\"x\"", "\"x\"", "\"\\\"x\\\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(system::shown_text(c.bytes), c.shown);
    EXPECT_EQ(system::quoted_text(c.bytes), c.quoted);
  }
}

}  // namespace

}  // namespace trainers
