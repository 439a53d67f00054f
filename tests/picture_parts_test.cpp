/*
 * Checks the text and layout helpers that plots are drawn with, by comparing their results with
 * fixed expected values. The number tests run tables of rows through tick and digit formatting,
 * and the wrapping test follows a legend from entries to lines to height. The label tests depend
 * on call order, because a placer remembers the lines, boxes and labels it has been given, so each
 * new scenario starts with a fresh placer.
 */
#include "plot/picture_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/picture_axes.h"
#include "plot/picture_legend.h"

namespace trainers {

namespace {

using plot::LabelPlacer;

// The whole set of ticks decides whether shortening applies: 5000 stays "5000" beside 8000 at
// most, but becomes "5k" once 10000 is on the axis. The unit is then picked per value, so 500k and
// 1M can share an axis, and a value such as 26843 stays in full because a short form would lose
// digits.
TEST(TickTexts, ShortenRoundValuesOnlyOnLongAxes) {
  struct Row {
    std::vector<double> ticks;
    std::vector<std::string> texts;
  };
  const Row rows[] = {
      {.ticks = {0, 1, 2}, .texts = {"0", "1", "2"}},
      {.ticks = {-1, 0, 1}, .texts = {"\u22121", "0", "1"}},
      {.ticks = {0, 0.2, 0.4}, .texts = {"0", "0.2", "0.4"}},
      {.ticks = {2000, 4000, 6000, 8000}, .texts = {"2000", "4000", "6000", "8000"}},
      {.ticks = {5000, 10000, 15000, 26843}, .texts = {"5k", "10k", "15k", "26843"}},
      {.ticks = {-20000, 0, 20000}, .texts = {"\u221220k", "0", "20k"}},
      {.ticks = {500000, 1000000, 1500000}, .texts = {"500k", "1M", "1.5M"}},
      {.ticks = {750000, 1000000, 1250000}, .texts = {"750k", "1M", "1.25M"}},
      {.ticks = {-1500000, 0, 1500000}, .texts = {"\u22121.5M", "0", "1.5M"}},
      {.ticks = {5000000, 10000000, 15000000, 17504826}, .texts = {"5M", "10M", "15M", "17504826"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(plot::tick_texts(row.ticks), row.texts) << row.texts.front();
  }
}

// Big numbers in titles and legends: grouped by three with a thin space
// from 10000 on; fractions and exponents as they are.
TEST(Grouped, ThinSpacesFromTenThousandOn) {
  // The sign doesn't count as a digit, so "-9999" stays whole although it has five characters.
  // Empty text and a lone minus come back unchanged.
  const struct {
    std::string text;
    std::string shown;
  } rows[] = {
      {"0", "0"},
      {"9999", "9999"},
      {"-9999", "-9999"},
      {"10000", "10\u2009000"},
      {"-1500000", "-1\u2009500\u2009000"},
      {"17504826", "17\u2009504\u2009826"},
      {"12345.5", "12345.5"},
      {"1e+20", "1e+20"},
      {"", ""},
      {"-", "-"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(plot::grouped_digits(row.text), row.shown) << row.text;
  }
  EXPECT_EQ(plot::grouped(-123456), "-123\u2009456");
}

TEST(TextWidth, CountsCharactersNotBytes) {
  // The minus sign U+2212 takes three bytes in UTF-8 and the hyphen one, so a width based on bytes
  // would differ here.
  EXPECT_DOUBLE_EQ(plot::text_width("\u22122", 10), plot::text_width("-2", 10));
  EXPECT_GT(plot::text_width("abcd", 10), plot::text_width("abc", 10));
}

TEST(Wrapped, BreaksLongLinesAtSpacesOnly) {
  const std::string long_text = "the lines after earlier epochs, older ones fainter than newer";
  const plot::Legend legend = {{plot::LegendLine::Symbol::final_line, "short"},
                               {plot::LegendLine::Symbol::earlier_lines, long_text},
                               {plot::LegendLine::Symbol::none, "unbreakable_but_long_word"}};
  // Wide enough for the text up to "epochs," plus 26 for the rest of the line, so the break must
  // fall right after that word.
  const double width = plot::text_width("the lines after earlier epochs,", plot::FONT_SIZE) + 26;
  const plot::Legend lines = plot::wrapped(legend, width);
  // Three entries give four lines, as only the middle one splits. The assert stops the test before
  // the indexing below could run past the end.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "short");
  EXPECT_EQ(lines[1].text, "the lines after earlier epochs,");
  EXPECT_EQ(lines[1].symbol, plot::LegendLine::Symbol::earlier_lines);
  EXPECT_EQ(lines[2].text, "older ones fainter than newer");
  // A continuation carries no symbol of its own, so the entry's symbol appears once, on its first
  // line.
  EXPECT_TRUE(lines[2].continued);
  EXPECT_EQ(lines[2].symbol, plot::LegendLine::Symbol::none);
  EXPECT_EQ(lines[3].text, "unbreakable_but_long_word");
  EXPECT_EQ(plot::legend_height(lines), 4 * plot::LINE_STEP);
}

TEST(LabelPlacer, TakesTheFirstFreeSpotInsideTheFrame) {
  LabelPlacer placer(plot::Frame{0, 0, 200, 100});
  const std::vector<LabelPlacer::Spot> spots = {
      {190, 50, "start"},  // runs out of the frame
      {20, 50, "start"},
      {20, 80, "start"},
  };
  const auto first = placer.place("label", 11, spots);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->y, 50);
  // The same spot is taken now: the next free one.
  const auto second = placer.place("label", 11, spots);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->y, 80);
  // Both spots inside the frame are now held by earlier labels, so the result is empty.
  EXPECT_FALSE(placer.place("label", 11, spots));
}

TEST(LabelPlacer, AvoidsLinesWhileItCan) {
  const std::vector<LabelPlacer::Spot> spots = {{20, 50, "start"}, {20, 80, "start"}};
  LabelPlacer placer(plot::Frame{0, 0, 200, 100});
  // The text rises above its y, so a line at 47 crosses a label placed at 50 but not one at 80.
  placer.avoid({0, 47}, {200, 47});  // through the first spot's text
  const auto spot = placer.place("label", 11, spots);
  ASSERT_TRUE(spot);
  EXPECT_EQ(spot->y, 80);

  LabelPlacer crowded(plot::Frame{0, 0, 200, 100});
  crowded.avoid({0, 47}, {200, 47});
  // A taken box rules a spot out entirely, while an avoided line only makes it less wanted. This
  // box covers the spot at 80, leaving just the crossed one at 50.
  crowded.take({0, 60, 200, 100});
  // With false as the last argument a crossing is refused. The failed call reserves nothing, so
  // the next one can still get 50.
  EXPECT_FALSE(crowded.place("label", 11, spots, false));
  const auto crossing = crowded.place("label", 11, spots);
  ASSERT_TRUE(crossing);
  EXPECT_EQ(crossing->y, 50);

  // Where every spot crosses a line, the one that crosses no firm line.
  LabelPlacer firm(plot::Frame{0, 0, 200, 100});
  // The third argument makes the line firm. Both spots cross something, and 80 wins over the
  // earlier-listed 50 because its line is an ordinary one.
  firm.avoid({0, 47}, {200, 47}, true);
  firm.avoid({0, 77}, {200, 77});
  const auto off_firm = firm.place("label", 11, spots);
  ASSERT_TRUE(off_firm);
  EXPECT_EQ(off_firm->y, 80);
}

}  // namespace

}  // namespace trainers
