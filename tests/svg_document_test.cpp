/*
 * Pins the exact text the plotting helpers produce: numbers with trailing zeros dropped, bytes
 * made printable and cut to a limit, and a small SVG document assembled from a fragment.
 */
#include "plot/svg_document.h"

#include <gtest/gtest.h>

namespace trainers {

namespace {

TEST(NumberText, FixedDecimalsWithoutTrailingZeros) {
  struct Row {
    double value;
    int decimals;
    const char* text;
  };
  // A value that rounds to zero loses its minus sign: -0.001 at 2 decimals gives 0, not -0. Zeros
  // before the decimal point stay, so 100 remains 100.
  const Row rows[] = {
      {.value = 0, .decimals = 2, .text = "0"},
      {.value = -0.0, .decimals = 2, .text = "0"},
      {.value = -0.001, .decimals = 2, .text = "0"},
      {.value = 12.5, .decimals = 2, .text = "12.5"},
      {.value = 3.14159, .decimals = 2, .text = "3.14"},
      {.value = -2.005, .decimals = 2, .text = "-2"},  // -2.00499999... in binary
      {.value = 100, .decimals = 0, .text = "100"},
      {.value = 1e20, .decimals = 2, .text = "100000000000000000000"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(plot::number_text(row.value, row.decimals), row.text) << row.value;
  }
}

TEST(ShownBytes, PrintableAsciiOnlyAndCut) {
  EXPECT_EQ(plot::shown_bytes("and.txt", 60), "and.txt");
  // The length 6 carries the view past the NUL, and the two-byte UTF-8 character is escaped byte
  // by byte.
  EXPECT_EQ(plot::shown_bytes(std::string_view("a\0b\xC3\xA9\x1A", 6), 60), "a\\0b\\xc3\\xa9\\x1a");
  // The dots come on top of the limit: 4 bytes kept give 7 characters.
  EXPECT_EQ(plot::shown_bytes("abcdefghij", 4), "abcd...");
}

TEST(SvgFragment, EscapesTextAndAttributesAndClosesGroups) {
  plot::SvgFragment body;
  body.open_group("g", {{"id", "a\"b"}});
  body.text_element("text", {{"x", 1.5}, {"y", 2}}, "x < y & \"z\"");
  body.element("rect", {{"width", 10}});
  body.close_group();
  EXPECT_EQ(plot::svg_document(20, 10, "sans-serif", 13, "t<", body),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\" viewBox=\"0 0 "
            "20 10\" font-family=\"sans-serif\" font-size=\"13\">\n"
            " <title>t&lt;</title>\n"
            " <g id=\"a&quot;b\">\n"
            "  <text x=\"1.5\" y=\"2\">x &lt; y &amp; &quot;z&quot;</text>\n"
            "  <rect width=\"10\"/>\n"
            " </g>\n"
            "</svg>\n");
}

}  // namespace

}  // namespace trainers
