/*
 * Holds the shared parts of the pictures: estimated text sizes, number texts, colours, markers,
 * wrapping and the search for free room for labels. Text is measured by counting characters, not
 * by asking a font, and both the wrapping and the label boxes rest on that estimate.
 * LabelPlacer::place tries candidate spots in order and records the box it accepts, so earlier
 * labels take room from later ones and the order of calls decides which labels find a place. The
 * spot functions supply such candidates, nearest first.
 */
#include "plot/picture_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace trainers::plot {

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. A minus sign
// of three bytes followed by a 5 therefore counts as 2 characters, not 4.
double text_width(std::string_view text, double size) {
  std::size_t characters = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++characters;
    }
  }
  return static_cast<double>(characters) * size * CHAR_WIDTH;
}

// An anchor other than "end" or "middle" counts as "start". At size 10 with the baseline at 100
// the box runs from 92 to 102.5, leaving room for descenders.
Box text_box(std::string_view text, double x, double baseline, std::string_view anchor,
             double size) {
  const double width = text_width(text, size);
  const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2 : x;
  return {left, baseline - size * 0.8, left + width, baseline + size * 0.25};
}

std::string with_minus_sign(const std::string& text) {
  // Only a leading hyphen is replaced; one further inside the text stays.
  return !text.empty() && text[0] == '-' ? join({"\u2212", std::string_view(text).substr(1)})
                                         : text;
}

std::string sequential_colour(double t) {
  // Viridis from 0.85 down to 0, in nine steps.
  constexpr unsigned char STOPS[][3] = {{173, 220, 48}, {122, 209, 81}, {68, 191, 112},
                                        {34, 168, 132}, {33, 145, 140}, {42, 120, 142},
                                        {53, 95, 141},  {68, 57, 131},  {68, 1, 84}};
  constexpr std::size_t LAST = std::size(STOPS) - 1;
  const double at = std::clamp(t, 0.0, 1.0) * static_cast<double>(LAST);
  // Held to the last but one stop so that i + 1 stays in the table. At t = 1, `at` is 8, i is 7
  // and f is 1, which gives the last stop exactly; t = 0.5 gives i = 4 and f = 0, the colour
  // #21918C.
  const auto i = std::min(static_cast<std::size_t>(at), LAST - 1);
  const double f = at - static_cast<double>(i);
  // Room for "#", six digits and the end mark. Blending two byte values stays within 0 to 255, so
  // no channel needs a third digit.
  char text[8];
  unsigned channel[3];
  for (std::size_t c = 0; c < 3; ++c) {
    channel[c] =
        static_cast<unsigned>(std::lround(STOPS[i][c] + (STOPS[i + 1][c] - STOPS[i][c]) * f));
  }
  std::snprintf(text, sizeof text, "#%02X%02X%02X", channel[0], channel[1], channel[2]);
  return text;
}

std::string grouped(std::int64_t number) {
  return grouped_digits(std::to_string(number));
}

// Texts of fewer than five digits, or with anything but digits after the sign, come back
// unchanged, such as "1234" and "12345.6".
std::string grouped_digits(const std::string& text) {
  const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::size_t digits = text.size() - first;
  if (digits < 5 || text.find_first_not_of("0123456789", first) != std::string::npos) {
    return text;
  }
  std::string shown = text.substr(0, first);
  for (std::size_t i = 0; i < digits; ++i) {
    // Counts the digits still to come: in 12345 the space falls at i = 2, with three left. The
    // test on i keeps 123456 from starting with a space.
    if (i > 0 && (digits - i) % 3 == 0) {
      shown += "\u2009";
    }
    shown += text[first + i];
  }
  return shown;
}

Marker marker_of(trainset::PatternValue target) {
  return target == 1 ? Marker::target_1 : target == 0 ? Marker::target_0 : Marker::other;
}

void draw_marker(SvgFragment& svg, Marker marker, double x, double y, double scale) {
  switch (marker) {
    case Marker::target_1:
      svg.element("circle", {{"cx", x}, {"cy", y}, {"r", 5.5 * scale}, {"fill", TARGET_1}});
      break;
    case Marker::target_0:
      svg.element("rect", {{"x", x - 6 * scale},
                           {"y", y - 6 * scale},
                           {"width", 12 * scale},
                           {"height", 12 * scale},
                           {"fill", "#FFFFFF"},
                           {"fill-opacity", 0.6},
                           {"stroke", TARGET_0},
                           {"stroke-width", 2 * scale}});
      break;
    case Marker::other: {
      const std::string side = number_text(7 * scale);
      const std::string back = number_text(-7 * scale);
      // A diamond: from the top point 7 above the centre, relative steps lead to the right, bottom
      // and left points, and z closes it.
      svg.element("path",
                  {{"d", join({"M", number_text(x), " ", number_text(y - 7 * scale), " l", side,
                               " ", side, " l", back, " ", side, " l", back, " ", back, " z"})},
                   {"fill", "none"},
                   {"stroke", OTHER_TARGET},
                   {"stroke-width", 2 * scale}});
      break;
    }
  }
}

void place_small_label(SvgFragment& svg, LabelPlacer& placer, const std::string& text,
                       const std::vector<LabelPlacer::Spot>& spots) {
  // Text that finds no room is left out silently. The spot's own anchor is used for drawing, so
  // the text covers the box that was reserved.
  if (const auto spot = placer.place(text, SMALL_SIZE, spots)) {
    svg.text_element("text",
                     {{"x", spot->x},
                      {"y", spot->y},
                      {"text-anchor", spot->anchor},
                      {"fill", INK},
                      {"font-size", SMALL_SIZE}},
                     text);
  }
}

// Smaller than draw_ring's circle so that one marker can carry both. At scale 1 the mark ends at
// 9.75 and the ring begins at 11.25; the strokes do not scale, so the gap closes at a scale of
// 0.5.
void draw_on_line_mark(SvgFragment& svg, double x, double y, double scale) {
  svg.element("circle", {{"cx", x},
                         {"cy", y},
                         {"r", 9 * scale},
                         {"fill", "none"},
                         {"stroke", TARGET_0},
                         {"stroke-width", 1.5}});
}

void draw_ring(SvgFragment& svg, double x, double y, double scale) {
  svg.element("circle", {{"cx", x},
                         {"cy", y},
                         {"r", 12 * scale},
                         {"fill", "none"},
                         {"stroke", INK},
                         {"stroke-width", 1.5},
                         {"stroke-dasharray", "3 2"}});
}

std::vector<std::string> wrapped_text(std::string_view text, double width, double size,
                                      std::size_t most) {
  // Starting with one empty line means the result is never empty and back() is valid throughout.
  std::vector<std::string> lines{""};
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    const std::string candidate =
        lines.back().empty() ? std::string(word) : join({lines.back(), " ", word});
    if (lines.back().empty() || text_width(candidate, size) <= width) {
      lines.back() = candidate;
      continue;
    }
    // A word that would open a line beyond `most` ends the text: it and all after it are dropped,
    // and the dots show that something is missing.
    if (lines.size() == most) {
      lines.back() += " ...";
      return lines;
    }
    lines.emplace_back(word);
  }
  return lines;
}

// The order is the preference: right, left, above and below, then the diagonals, then a little
// farther out. The 4 added to y at the sides brings the text's middle level with the point.
std::vector<LabelPlacer::Spot> spots_around(double x, double y) {
  return {{x + 11, y + 4, "start"}, {x - 11, y + 4, "end"},  {x, y - 12, "middle"},
          {x, y + 21, "middle"},    {x + 9, y - 9, "start"}, {x + 9, y + 18, "start"},
          {x - 9, y - 9, "end"},    {x - 9, y + 18, "end"},  {x + 16, y + 4, "start"},
          {x - 16, y + 4, "end"},   {x, y - 18, "middle"},   {x, y + 27, "middle"}};
}

std::vector<LabelPlacer::Spot> spots_farther(double x, double y) {
  std::vector<LabelPlacer::Spot> spots;
  // Eight directions at each of three distances. The factor 0.7, close to 1/√2, puts the diagonal
  // spots about as far out as the straight ones, and the 8 added below allows for text rising
  // above its baseline.
  for (const double d : {30.0, 44.0, 60.0}) {
    spots.push_back({x + d, y + 4, "start"});
    spots.push_back({x - d, y + 4, "end"});
    spots.push_back({x, y - d, "middle"});
    spots.push_back({x, y + d + 8, "middle"});
    spots.push_back({x + d * 0.7, y - d * 0.7, "start"});
    spots.push_back({x - d * 0.7, y - d * 0.7, "end"});
    spots.push_back({x + d * 0.7, y + d * 0.7 + 8, "start"});
    spots.push_back({x - d * 0.7, y + d * 0.7 + 8, "end"});
  }
  return spots;
}

// All spots are tried in one pass before the next, so a later spot that crosses nothing wins over
// an earlier one that crosses a segment. Without `may_cross` only the strictest pass runs.
std::optional<LabelPlacer::Spot> LabelPlacer::place(std::string_view text, double size,
                                                    const std::vector<Spot>& spots,
                                                    bool may_cross) {
  // Passes: crossing no segment, then no firm one, then any.
  for (const int pass : {0, 1, 2}) {
    if (pass > 0 && !may_cross) {
      break;
    }
    for (const Spot& spot : spots) {
      const Box box = text_box(text, spot.x, spot.y, spot.anchor, size);
      // Staying inside and clear of other boxes is required in every pass; only the rule on
      // segments is relaxed.
      if (!box.inside(inner()) || collides(box) || (pass < 2 && crosses_segment(box, pass == 1))) {
        continue;
      }
      // The box is reserved at once, whether or not the caller then draws the text. A failed
      // search reserves nothing.
      taken_.push_back(box);
      return spot;
    }
  }
  return std::nullopt;
}

}  // namespace trainers::plot
