/*
 * Breaks the texts of a legend to a width and draws its lines downwards, each with a symbol in a
 * cell 18 pixels wide and its text 26 pixels in. Drawing does not wrap, and the height is a plain
 * count of lines, so a caller that needs wrapping does it first and passes the result to both
 * legend_height and draw_legend. For each line draw_symbol picks a helper for patches, strokes or
 * weights, or the marker functions that picture_parts offers. Each symbol is placed by the left
 * edge of its cell and the middle of the text's small letters.
 */
#include "plot/picture_legend.h"

#include <string>
#include <string_view>
#include <utility>

#include "plot/picture_parts.h"

namespace trainers::plot {
namespace {

using Symbol = LegendLine::Symbol;

// The symbols drawn as a small patch of colour, `mid` being the middle of
// the text's small letters.
void draw_patch_symbol(SvgFragment& svg, Symbol symbol, double x, double mid) {
  // The shapes keep to the cell from x to x + 18, and the narrower ones are centred on x + 9: a
  // bar 10 wide starts at x + 4, a grid square 12 wide at x + 3.
  switch (symbol) {
    case Symbol::fires:
      svg.element("rect", {{"x", x},
                           {"y", mid - 6},
                           {"width", 18},
                           {"height", 12},
                           {"fill", FIRES},
                           {"stroke", "#9DBFDD"}});
      break;
    case Symbol::bars:
      svg.element("rect",
                  {{"x", x + 4}, {"y", mid - 6}, {"width", 10}, {"height", 12}, {"fill", BARS}});
      break;
    case Symbol::fewest_bars:
      svg.element(
          "rect",
          {{"x", x + 4}, {"y", mid - 6}, {"width", 10}, {"height", 12}, {"fill", FEWEST_BARS}});
      break;
    case Symbol::repeat_band:
      svg.element("rect",
                  {{"x", x}, {"y", mid - 6}, {"width", 18}, {"height", 12}, {"fill", REPEAT_BAND}});
      break;
    case Symbol::colour_scale:
      // A small colour bar, the oldest at the left.
      for (int i = 0; i < 6; ++i) {
        // Six slices of 3 pixels fill the 18 of the cell. Dividing by 5.0 runs from 0 to 1
        // inclusive, so both ends of the scale show; a whole-number division would give 0 for the
        // first five slices.
        svg.element("rect", {{"x", x + 3 * i},
                             {"y", mid - 5},
                             {"width", 3},
                             {"height", 10},
                             {"fill", sequential_colour(i / 5.0)}});
      }
      break;
    case Symbol::grid_positive:
    case Symbol::grid_negative:
      // Only the two grid symbols reach this case, so testing for one of them settles the fill for
      // both.
      svg.element("rect", {{"x", x + 3},
                           {"y", mid - 6},
                           {"width", 12},
                           {"height", 12},
                           {"fill", symbol == Symbol::grid_positive ? TARGET_1 : TARGET_0},
                           {"stroke", GRID}});
      break;
    case Symbol::hull_areas:
      // This triangle points up and the next one down. They share the slanted side from (x + 6,
      // mid - 6) to (x + 12, mid + 6), so together they fill the cell exactly without overlapping.
      svg.element("polygon", {{"points", join({number_text(x), ",", number_text(mid + 6), " ",
                                               number_text(x + 12), ",", number_text(mid + 6), " ",
                                               number_text(x + 6), ",", number_text(mid - 6)})},
                              {"fill", TARGET_1},
                              {"fill-opacity", 0.12},
                              {"stroke", TARGET_1},
                              {"stroke-opacity", 0.7},
                              {"stroke-width", 2},
                              {"stroke-dasharray", "6 3"}});
      svg.element("polygon", {{"points", join({number_text(x + 6), ",", number_text(mid - 6), " ",
                                               number_text(x + 18), ",", number_text(mid - 6), " ",
                                               number_text(x + 12), ",", number_text(mid + 6)})},
                              {"fill", TARGET_0},
                              {"fill-opacity", 0.12},
                              {"stroke", TARGET_0},
                              {"stroke-opacity", 0.7},
                              {"stroke-width", 2},
                              {"stroke-dasharray", "6 3"}});
      break;
    default:
      break;
  }
}

// The symbols drawn as strokes like those of the panels.
void draw_stroke_symbol(SvgFragment& svg, Symbol symbol, double x, double mid) {
  // Most of these strokes span the full cell. A symbol without a case here draws nothing, so one
  // sent here by draw_symbol needs its own case.
  switch (symbol) {
    case Symbol::final_line:
      svg.element("line", {{"x1", x},
                           {"y1", mid},
                           {"x2", x + 18},
                           {"y2", mid},
                           {"stroke", INK},
                           {"stroke-width", 2.2}});
      break;
    case Symbol::mean_line:
      svg.element("line", {{"x1", x},
                           {"y1", mid + 3},
                           {"x2", x + 18},
                           {"y2", mid - 3},
                           {"stroke", MEAN_LINE},
                           {"stroke-width", 1.6}});
      break;
    case Symbol::earlier_lines:
      svg.element("line", {{"x1", x},
                           {"y1", mid},
                           {"x2", x + 18},
                           {"y2", mid},
                           {"stroke", MUTED},
                           {"stroke-opacity", 0.5},
                           {"stroke-width", 1.4},
                           {"stroke-dasharray", EARLIER_DASH}});
      break;
    case Symbol::path:
      svg.element("line", {{"x1", x},
                           {"y1", mid + 4},
                           {"x2", x + 18},
                           {"y2", mid - 4},
                           {"stroke", MUTED},
                           {"stroke-width", 1.4}});
      svg.element("circle", {{"cx", x + 9}, {"cy", mid}, {"r", 2.5}, {"fill", MUTED}});
      break;
    case Symbol::hulls:
      // The offset changes sign from one end to the other, so the two lines slope opposite ways
      // and cross in the middle of the cell. As y grows downwards in SVG, the line of target 1
      // starts 5 above the middle and ends 5 below it.
      for (const auto& [from, colour] : {std::pair{-5.0, TARGET_1}, std::pair{5.0, TARGET_0}}) {
        svg.element("line", {{"x1", x},
                             {"y1", mid + from},
                             {"x2", x + 18},
                             {"y2", mid - from},
                             {"stroke", colour},
                             {"stroke-width", 2},
                             {"stroke-dasharray", "6 3"}});
      }
      break;
    case Symbol::spans:
      // Here the offset is the same at both ends, which gives two level lines, 4 above and 4 below
      // the middle.
      for (const auto& [from, colour] : {std::pair{-4.0, TARGET_1}, std::pair{4.0, TARGET_0}}) {
        svg.element("line", {{"x1", x},
                             {"y1", mid + from},
                             {"x2", x + 18},
                             {"y2", mid + from},
                             {"stroke", colour},
                             {"stroke-opacity", 0.7},
                             {"stroke-width", 3}});
      }
      break;
    case Symbol::wrap:
      svg.element("line", {{"x1", x + 9},
                           {"y1", mid - 7},
                           {"x2", x + 9},
                           {"y2", mid + 7},
                           {"stroke", TARGET_0},
                           {"stroke-width", 2},
                           {"stroke-dasharray", "4 3"}});
      break;
    case Symbol::boundary:
      svg.element("line", {{"x1", x},
                           {"y1", mid - 1},
                           {"x2", x + 18},
                           {"y2", mid - 1},
                           {"stroke", INK},
                           {"stroke-width", 2.2}});
      // The coloured edge lies below the line, 3 pixels from centre to centre. With widths of 2.2
      // and 2 that leaves a gap of 0.9 between them, so they read as two strokes.
      svg.element("line", {{"x1", x},
                           {"y1", mid + 2},
                           {"x2", x + 18},
                           {"y2", mid + 2},
                           {"stroke", TARGET_0},
                           {"stroke-width", 2}});
      break;
    default:
      break;
  }
}

// A weight's line in its colour and dash.
void draw_weight_symbol(SvgFragment& svg, const LegendLine& line, double x, double mid) {
  // A solid line leaves the dash attribute out altogether instead of writing an empty one.
  if (line.dash.empty()) {
    svg.element("line", {{"x1", x},
                         {"y1", mid},
                         {"x2", x + 18},
                         {"y2", mid},
                         {"stroke", line.colour},
                         {"stroke-width", 2}});
  } else {
    svg.element("line", {{"x1", x},
                         {"y1", mid},
                         {"x2", x + 18},
                         {"y2", mid},
                         {"stroke", line.colour},
                         {"stroke-width", 2},
                         {"stroke-dasharray", line.dash}});
  }
}

// The switch has no default, which lets a compiler warn when a new symbol has no case. The helpers
// do have defaults, so a symbol passed on to one must be added there as well, or its cell stays
// blank without any warning.
void draw_symbol(SvgFragment& svg, const LegendLine& line, double x, double mid) {
  const double sx = x + 9;  // the middle of the symbol
  switch (line.symbol) {
    case Symbol::none:
      break;
    case Symbol::target_1:
      draw_marker(svg, Marker::target_1, sx, mid);
      break;
    case Symbol::target_0:
      draw_marker(svg, Marker::target_0, sx, mid);
      break;
    case Symbol::other_target:
      draw_marker(svg, Marker::other, sx, mid);
      break;
    case Symbol::on_line:
      draw_marker(svg, Marker::target_0, sx, mid);
      // Drawn after the marker and around it: the circle's radius of 9 exceeds the square's half
      // side of 6, so both can be seen.
      draw_on_line_mark(svg, sx, mid, 1);
      break;
    case Symbol::grid_positive:
    case Symbol::grid_negative:
    case Symbol::hull_areas:
      draw_patch_symbol(svg, line.symbol, x, mid);
      break;
    case Symbol::ring:
      // Not left to draw_ring, whose radius of 12 at full scale would be 24 across in a cell of
      // 18. The stroke and dash are the same, so the two are still recognised as one sign.
      svg.element("circle", {{"cx", sx},
                             {"cy", mid},
                             {"r", 7},
                             {"fill", "none"},
                             {"stroke", INK},
                             {"stroke-width", 1.5},
                             {"stroke-dasharray", "3 2"}});
      break;
    case Symbol::fires:
    case Symbol::bars:
    case Symbol::fewest_bars:
    case Symbol::repeat_band:
    case Symbol::colour_scale:
      draw_patch_symbol(svg, line.symbol, x, mid);
      break;
    case Symbol::final_line:
    case Symbol::mean_line:
    case Symbol::earlier_lines:
    case Symbol::path:
    case Symbol::hulls:
    case Symbol::spans:
    case Symbol::boundary:
    case Symbol::wrap:
      draw_stroke_symbol(svg, line.symbol, x, mid);
      break;
    case Symbol::weight:
      draw_weight_symbol(svg, line, x, mid);
      break;
  }
}

}  // namespace

// Fills lines greedily, word by word. The first part of an entry keeps its symbol, colour and
// dash; the parts after it have no symbol and carry `continued` when the entry had one.
Legend wrapped(const Legend& legend, double width) {
  Legend lines;
  for (const LegendLine& line : legend) {
    // The 26 is the text's offset in draw_legend, and the two must change together. At a width of
    // 200 a text beside a symbol has 174, and so have its continued parts, which are indented
    // alike.
    const double room = line.symbol == LegendLine::Symbol::none ? width : width - 26;
    LegendLine current = line;
    // Only the copy is emptied. `rest` looks into the text of `line`, which stays unchanged while
    // the words are taken from it.
    current.text.clear();
    std::string_view rest = line.text;
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      // When no space is left, find gives npos and substr then takes all that remains as the last
      // word.
      const std::string_view word = rest.substr(0, space);
      const std::string candidate =
          current.text.empty() ? std::string(word) : join({current.text, " ", word});
      // The first word of a line is taken however wide it is. Without that check a word wider than
      // the room would push out a blank line before it; as it is, it stands on a line of its own,
      // unbroken.
      if (!current.text.empty() && text_width(candidate, FONT_SIZE) > room) {
        lines.push_back(current);
        current = {LegendLine::Symbol::none, std::string(word)};
        // Set after the assignment above, which replaces the whole line and resets the flag to
        // false. The rest of an entry without a symbol is not marked, so it starts at the left
        // edge like its first part.
        current.continued = line.symbol != LegendLine::Symbol::none;
      } else {
        current.text = candidate;
      }
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    // Pushes the part still being filled. It also runs for an empty text, so each entry gives at
    // least one line and no symbol is lost.
    lines.push_back(current);
  }
  return lines;
}

double legend_height(const Legend& legend) {
  return static_cast<double>(legend.size()) * LINE_STEP;
}

// `y` is the baseline of the first text and is advanced as a local copy, so a caller placing
// something below adds legend_height itself.
void draw_legend(SvgFragment& svg, const Legend& legend, double x, double y) {
  for (const LegendLine& line : legend) {
    draw_symbol(svg, line, x, y - 4.5);  // the middle of the text's small letters
    // Headings and other entries without a symbol start at `x`. A continued part has no symbol
    // either, but lines up with the text above it.
    const double text_x = line.symbol == Symbol::none && !line.continued ? x : x + 26;
    svg.text_element("text", {{"x", text_x}, {"y", y}, {"fill", INK}}, line.text);
    y += LINE_STEP;
  }
}

}  // namespace trainers::plot
