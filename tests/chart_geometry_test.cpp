/*
 * Checks the chart geometry with inputs small enough to work out by hand, from tick values and
 * clipping to hulls and label spacing. Where a test has a table, each row holds the arguments and
 * the expected result. Results that come as a list have their size asserted first, so that the
 * loop over them cannot index past the expected list. The tests share no state.
 */
#include "plot/chart_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trainers {

namespace {

using plot::Box;
using plot::Point;
using plot::Range;

// The step is the smallest that leaves at most `most` ticks: from 1 to 28 a step of 2 would give
// 14 where 8 are allowed, so it is 5.
TEST(NiceTicks, StepsOfOneTwoOrFiveTimesAPowerOfTen) {
  struct Row {
    Range range;
    int most;
    // A floor for the step: from -0.5 to 1.5 a step of 0.5 would give 5 ticks, within the limit of
    // 6, but the floor of 1 leaves 0 and 1.
    double min_step;
    std::vector<double> ticks;
  };
  const Row rows[] = {
      {.range = {-0.5, 1.5}, .most = 6, .min_step = 1, .ticks = {0, 1}},
      {.range = {1, 28}, .most = 8, .min_step = 1, .ticks = {5, 10, 15, 20, 25}},
      {.range = {1, 6}, .most = 8, .min_step = 1, .ticks = {1, 2, 3, 4, 5, 6}},
      {.range = {-32768, 32767}, .most = 6, .min_step = 1, .ticks = {-20000, 0, 20000}},
      {.range = {0, 0.9}, .most = 5, .min_step = 0, .ticks = {0, 0.2, 0.4, 0.6, 0.8}},
  };
  for (const Row& row : rows) {
    const std::vector<double> ticks = plot::nice_ticks(row.range, row.most, row.min_step);
    ASSERT_EQ(ticks.size(), row.ticks.size()) << row.range.lo << " ... " << row.range.hi;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_NEAR(ticks[i], row.ticks[i], 1e-9) << row.range.lo << " ... " << row.range.hi;
    }
  }
}

TEST(ClipLine, ThePieceInsideTheRectangle) {
  // The last three arguments of clip_line are a, b and c of a x1 + b x2 + c = 0.
  const Range unit{0, 1};
  // x1 + x2 - 1 = 0: the diagonal from (1, 0) to (0, 1).
  const auto diagonal = plot::clip_line(unit, unit, 1, 1, -1);
  ASSERT_TRUE(diagonal);
  // The order of the two ends is left open, hence the absolute value.
  EXPECT_NEAR(std::abs(diagonal->first.x - diagonal->second.x), 1, 1e-12);
  EXPECT_NEAR(diagonal->first.x + diagonal->first.y, 1, 1e-12);
  EXPECT_NEAR(diagonal->second.x + diagonal->second.y, 1, 1e-12);
  // Through one corner only, beside the rectangle, and no line at all.
  EXPECT_FALSE(plot::clip_line(unit, unit, 1, 1, 0));
  EXPECT_FALSE(plot::clip_line(unit, unit, 1, 0, -2));
  // With a and b both 0 the equation reads 1 = 0, which no point meets.
  EXPECT_FALSE(plot::clip_line(unit, unit, 0, 0, 1));
  // A vertical line x1 = 0.25.
  const auto vertical = plot::clip_line(unit, unit, 4, 0, -1);
  ASSERT_TRUE(vertical);
  EXPECT_DOUBLE_EQ(vertical->first.x, 0.25);
  EXPECT_DOUBLE_EQ(vertical->second.x, 0.25);
  EXPECT_DOUBLE_EQ(std::abs(vertical->first.y - vertical->second.y), 1);
}

// Comparing areas leaves the order of the corners open. For x1 + x2 > 2.5 the line meets the edges
// at (1.5, 1) and (2, 0.5), so the triangle has legs of 0.5 and area 0.125.
TEST(ClipHalfPlane, TheSideWhereTheValueIsPositive) {
  const Range x{0, 2};
  const Range y{0, 1};
  struct Row {
    double a, b, c;
    double area;
  };
  const Row rows[] = {
      {.a = 1, .b = 0, .c = -1, .area = 1},        // x1 > 1: the right half
      {.a = -1, .b = 0, .c = 1, .area = 1},        // x1 < 1: the left half
      {.a = 0, .b = 0, .c = 1, .area = 2},         // everywhere
      {.a = 0, .b = 0, .c = 0, .area = 0},         // nowhere (0 is not > 0)
      {.a = 1, .b = 1, .c = -2.5, .area = 0.125},  // a corner triangle
      {.a = 0, .b = 1, .c = 5, .area = 2},         // the line lies below
  };
  for (const Row& row : rows) {
    EXPECT_NEAR(plot::polygon_area(plot::clip_half_plane(x, y, row.a, row.b, row.c)), row.area,
                1e-12)
        << row.a << " " << row.b << " " << row.c;
  }
}

// One 2 by 3 rectangle is listed in both directions, so a sum that kept its sign would fail one of
// the rows.
TEST(PolygonArea, EitherWayRound) {
  struct Row {
    std::vector<Point> polygon;
    double area;
  };
  const Row rows[] = {
      {.polygon = {}, .area = 0},
      {.polygon = {{0, 0}, {2, 0}, {2, 3}, {0, 3}}, .area = 6},
      {.polygon = {{0, 3}, {2, 3}, {2, 0}, {0, 0}}, .area = 6},
      {.polygon = {{-1, -1}, {3, -1}, {-1, 1}}, .area = 4},
  };
  for (const Row& row : rows) {
    EXPECT_DOUBLE_EQ(plot::polygon_area(row.polygon), row.area) << row.polygon.size() << " corners";
  }
}

// Corners are compared in order, so the starting corner matters too: the square's hull begins at
// (0, 0) although (2, 2) comes first in the input.
TEST(ConvexHull, CounterClockwiseWithoutInnerOrRepeatedPoints) {
  struct Row {
    const char* name;
    std::vector<Point> points;
    std::vector<Point> hull;
  };
  const Row rows[] = {
      {.name = "square with its centre and a repeat",
       .points = {{2, 2}, {0, 0}, {1, 1}, {0, 2}, {2, 0}, {0, 0}},
       .hull = {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
      {.name = "points on a segment", .points = {{2, 2}, {1, 1}, {0, 0}}, .hull = {{0, 0}, {2, 2}}},
      {.name = "one point twice", .points = {{1, 3}, {1, 3}}, .hull = {{1, 3}}},
      {.name = "no point", .points = {}, .hull = {}},
  };
  for (const Row& row : rows) {
    const std::vector<Point> hull = plot::convex_hull(row.points);
    ASSERT_EQ(hull.size(), row.hull.size()) << row.name;
    for (std::size_t i = 0; i < hull.size(); ++i) {
      EXPECT_EQ(hull[i].x, row.hull[i].x) << row.name << ", corner " << i;
      EXPECT_EQ(hull[i].y, row.hull[i].y) << row.name << ", corner " << i;
    }
  }
}

TEST(SegmentCrosses, OnlySegmentsThatEnterTheBox) {
  // Two opposite corners, not a corner and a size: with a width and height of 20 the last segment,
  // at y = 21, would cross.
  const Box box{10, 10, 20, 20};
  EXPECT_TRUE(plot::segment_crosses({0, 15}, {30, 15}, box));
  EXPECT_TRUE(plot::segment_crosses({15, 15}, {16, 16}, box));  // wholly inside
  EXPECT_FALSE(plot::segment_crosses({0, 0}, {30, 5}, box));
  EXPECT_FALSE(plot::segment_crosses({0, 15}, {9, 15}, box));  // stops short
  EXPECT_FALSE(plot::segment_crosses({0, 21}, {30, 21}, box));
}

// Labels spread along a line: those with room stay where wanted, a crowd
// spreads about its middle, and the bounds hold them.
TEST(SpacedApart, MovesLabelsOnlyAsFarAsTheirNeighboursNeed) {
  struct Row {
    std::string name;
    std::vector<double> wanted;
    std::vector<double> placed;
  };
  const Row rows[] = {
      {.name = "no label", .wanted = {}, .placed = {}},
      {.name = "room for each", .wanted = {10, 40, 70}, .placed = {10, 40, 70}},
      {.name = "two at one place", .wanted = {50, 50}, .placed = {45, 55}},
      {.name = "a crowd and one apart", .wanted = {30, 30, 30, 90}, .placed = {20, 30, 40, 90}},
      {.name = "pushed down from the top", .wanted = {0, 1}, .placed = {5, 15}},
      {.name = "pushed up from the bottom", .wanted = {99, 100}, .placed = {90, 100}},
      {.name = "a crowd at the bottom, its neighbour with room",
       .wanted = {75, 100, 100},
       .placed = {75, 90, 100}},
      {.name = "a crowd at the bottom pushes its neighbour",
       .wanted = {85, 100, 100},
       .placed = {80, 90, 100}},
  };
  for (const Row& row : rows) {
    // Labels at least 10 apart, between 5 and 100. For 85, 100, 100 the bound holds the last at
    // 100, the next moves to 90, and 85, now too near, gives way to 80.
    const std::vector<double> placed = plot::spaced_apart(row.wanted, 10, 5, 100);
    ASSERT_EQ(placed.size(), row.placed.size()) << row.name;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_NEAR(placed[i], row.placed[i], 1e-9) << row.name << ", label " << i;
    }
  }
}

}  // namespace

}  // namespace trainers
