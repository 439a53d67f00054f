#include "plot/picture_parts.h"

#include <cmath>

namespace plot {

// Estimated width of `text` (UTF-8) at `size`.
double text_width(std::string_view text, double size) {
  std::size_t characters = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++characters;
    }
  }
  return static_cast<double>(characters) * size * CHAR_WIDTH;
}

// The box of a text of `size` drawn at (x, baseline) with `anchor`.
Box text_box(std::string_view text, double x, double baseline, std::string_view anchor,
             double size) {
  const double width = text_width(text, size);
  const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2 : x;
  return {left, baseline - size * 0.8, left + width, baseline + size * 0.25};
}

// A value as shown on an axis or in a sentence, with a typographic minus.
std::string shown_number(const std::string& text) {
  return !text.empty() && text[0] == '-' ? join({"\u2212", std::string_view(text).substr(1)})
                                         : text;
}

Marker marker_of(trainset::PatternValue target) {
  return target == 1 ? Marker::target_1 : target == 0 ? Marker::target_0 : Marker::other;
}

// Draws the marker of a pattern centred at (x, y), `scale` times the usual
// size (smaller where many patterns crowd).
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

// A ring around a pattern named in the outcome.
void draw_ring(SvgFragment& svg, double x, double y, double scale) {
  svg.element("circle", {{"cx", x},
                         {"cy", y},
                         {"r", 12 * scale},
                         {"fill", "none"},
                         {"stroke", INK},
                         {"stroke-width", 1.5},
                         {"stroke-dasharray", "3 2"}});
}

// The legend with every text longer than `width` pixels broken at spaces
// into continued lines.
Legend wrapped(const Legend& legend, double width) {
  Legend lines;
  for (const LegendLine& line : legend) {
    const double room = line.symbol == LegendLine::Symbol::none ? width : width - 26;
    LegendLine current = line;
    current.text.clear();
    std::string_view rest = line.text;
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      const std::string_view word = rest.substr(0, space);
      const std::string candidate =
          current.text.empty() ? std::string(word) : join({current.text, " ", word});
      if (!current.text.empty() && text_width(candidate, FONT_SIZE) > room) {
        lines.push_back(current);
        current = {LegendLine::Symbol::none, std::string(word)};
        current.continued = line.symbol != LegendLine::Symbol::none;
      } else {
        current.text = candidate;
      }
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    lines.push_back(current);
  }
  return lines;
}

std::vector<std::string> wrapped_text(std::string_view text, double width, double size,
                                      std::size_t most) {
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
    if (lines.size() == most) {
      lines.back() += " ...";
      return lines;
    }
    lines.emplace_back(word);
  }
  return lines;
}

double legend_height(const Legend& legend) {
  return static_cast<double>(legend.size()) * LINE_STEP;
}

void draw_legend(SvgFragment& svg, const Legend& legend, double x, double y) {
  using Symbol = LegendLine::Symbol;
  for (const LegendLine& line : legend) {
    const double mid = y - 4.5;  // the middle of the text's small letters
    const double sx = x + 9;     // the middle of the symbol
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
      case Symbol::fires:
        svg.element("rect", {{"x", x},
                             {"y", mid - 6},
                             {"width", 18},
                             {"height", 12},
                             {"fill", FIRES},
                             {"stroke", "#9DBFDD"}});
        break;
      case Symbol::final_line:
        svg.element("line", {{"x1", x},
                             {"y1", mid},
                             {"x2", x + 18},
                             {"y2", mid},
                             {"stroke", INK},
                             {"stroke-width", 2.2}});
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
        svg.element("circle", {{"cx", sx}, {"cy", mid}, {"r", 2.5}, {"fill", MUTED}});
        break;
      case Symbol::hulls:
        svg.element("line", {{"x1", x},
                             {"y1", mid - 5},
                             {"x2", x + 18},
                             {"y2", mid + 5},
                             {"stroke", TARGET_1},
                             {"stroke-width", 2},
                             {"stroke-dasharray", "6 3"}});
        svg.element("line", {{"x1", x},
                             {"y1", mid + 5},
                             {"x2", x + 18},
                             {"y2", mid - 5},
                             {"stroke", TARGET_0},
                             {"stroke-width", 2},
                             {"stroke-dasharray", "6 3"}});
        break;
      case Symbol::ring:
        svg.element("circle", {{"cx", sx},
                               {"cy", mid},
                               {"r", 7},
                               {"fill", "none"},
                               {"stroke", INK},
                               {"stroke-width", 1.5},
                               {"stroke-dasharray", "3 2"}});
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
        svg.element(
            "rect",
            {{"x", x}, {"y", mid - 6}, {"width", 18}, {"height", 12}, {"fill", REPEAT_BAND}});
        break;
      case Symbol::weight:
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
        break;
    }
    const double text_x = line.symbol == Symbol::none && !line.continued ? x : x + 26;
    svg.text_element("text", {{"x", text_x}, {"y", y}, {"fill", INK}}, line.text);
    y += LINE_STEP;
  }
}

// The texts of an axis's ticks. Large round values are shortened alike on
// the whole axis, so that a tick's text stays narrower than the room between
// ticks: 20000 as "20k", 3000000 as "3M" (a 5000 beside them as "5k").
std::vector<std::string> tick_texts(const std::vector<double>& ticks) {
  double largest = 0;
  for (const double t : ticks) {
    largest = std::max(largest, std::fabs(t));
  }
  const double step = ticks.size() >= 2 ? ticks[1] - ticks[0] : 1;
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  // Shortened only where the axis reaches 10000, and only ticks on the grid
  // of multiples of the step.
  const bool shorten = largest >= 1e4 && step >= 1;
  std::vector<std::string> texts;
  for (const double t : ticks) {
    const bool on_grid = std::fmod(t, step) == 0;
    if (shorten && on_grid && t != 0 && std::fmod(t, 1e6) == 0) {
      texts.push_back(join({shown_number(number_text(t / 1e6, 0)), "M"}));
    } else if (shorten && on_grid && t != 0 && std::fmod(t, 1e3) == 0) {
      texts.push_back(join({shown_number(number_text(t / 1e3, 0)), "k"}));
    } else {
      texts.push_back(shown_number(number_text(t, decimals)));
    }
  }
  return texts;
}

// The frame, grid lines, ticks and their values along the bottom and (when
// `y_ticks` is not empty) the left side, and the axis titles.
void draw_axes(SvgFragment& svg, const Frame& frame, const Scale& sx,
               const std::vector<double>& x_ticks, const std::string& x_title, const Scale& sy,
               const std::vector<double>& y_ticks, const std::string& y_title) {
  svg.open_group("g", {{"stroke", GRID}, {"stroke-width", 1}});
  for (const double t : x_ticks) {
    const double px = sx.at(t);
    svg.element("line", {{"x1", px}, {"y1", frame.y}, {"x2", px}, {"y2", frame.bottom()}});
  }
  for (const double t : y_ticks) {
    const double py = sy.at(t);
    svg.element("line", {{"x1", frame.x}, {"y1", py}, {"x2", frame.right()}, {"y2", py}});
  }
  svg.close_group();
  svg.element("rect", {{"x", frame.x},
                       {"y", frame.y},
                       {"width", frame.width},
                       {"height", frame.height},
                       {"fill", "none"},
                       {"stroke", MUTED}});
  svg.open_group("g", {{"fill", INK}, {"font-size", SMALL_SIZE}});
  const std::vector<std::string> x_texts = tick_texts(x_ticks);
  for (std::size_t i = 0; i < x_ticks.size(); ++i) {
    const double px = sx.at(x_ticks[i]);
    svg.element("line", {{"x1", px},
                         {"y1", frame.bottom()},
                         {"x2", px},
                         {"y2", frame.bottom() + 5},
                         {"stroke", MUTED}});
    // A value at the right end is kept from running past the panel.
    const std::string& text = x_texts[i];
    const bool at_end = px + text_width(text, SMALL_SIZE) / 2 > frame.right() + 16;
    svg.text_element("text",
                     {{"x", at_end ? px + 4 : px},
                      {"y", frame.bottom() + 17},
                      {"text-anchor", at_end ? "end" : "middle"}},
                     text);
  }
  const std::vector<std::string> y_texts = tick_texts(y_ticks);
  for (std::size_t i = 0; i < y_ticks.size(); ++i) {
    const double py = sy.at(y_ticks[i]);
    svg.element("line",
                {{"x1", frame.x - 5}, {"y1", py}, {"x2", frame.x}, {"y2", py}, {"stroke", MUTED}});
    svg.text_element("text", {{"x", frame.x - 8}, {"y", py + 4}, {"text-anchor", "end"}},
                     y_texts[i]);
  }
  svg.close_group();
  svg.text_element("text",
                   {{"x", frame.x + frame.width / 2},
                    {"y", frame.bottom() + 34},
                    {"text-anchor", "middle"},
                    {"fill", INK}},
                   x_title);
  if (!y_title.empty()) {
    const double tx = frame.x - 50;
    const double ty = frame.y + frame.height / 2;
    svg.text_element(
        "text",
        {{"x", tx},
         {"y", ty},
         {"text-anchor", "middle"},
         {"fill", INK},
         {"transform", join({"rotate(-90 ", number_text(tx), " ", number_text(ty), ")"})}},
        y_title);
  }
}

// A message in the middle of an empty plot area.
void draw_empty_note(SvgFragment& svg, const Frame& frame, const std::vector<std::string>& lines) {
  svg.element("rect", {{"x", frame.x},
                       {"y", frame.y},
                       {"width", frame.width},
                       {"height", frame.height},
                       {"fill", "#FAFAFA"},
                       {"stroke", MUTED}});
  // Each line broken again where the frame is too narrow for it.
  std::vector<std::string> shown;
  for (const std::string& line : lines) {
    for (std::string& part : wrapped_text(line, frame.width - 20, FONT_SIZE, 4)) {
      shown.push_back(std::move(part));
    }
  }
  double y = frame.y + frame.height / 2 - LINE_STEP * static_cast<double>(shown.size() - 1) / 2;
  for (const std::string& line : shown) {
    svg.text_element(
        "text",
        {{"x", frame.x + frame.width / 2}, {"y", y}, {"text-anchor", "middle"}, {"fill", MUTED}},
        line);
    y += LINE_STEP;
  }
}

// Spots around a marker at (x, y), the nearest first.
std::vector<LabelPlacer::Spot> spots_around(double x, double y) {
  return {{x + 11, y + 4, "start"}, {x - 11, y + 4, "end"},  {x, y - 12, "middle"},
          {x, y + 21, "middle"},    {x + 9, y - 9, "start"}, {x + 9, y + 18, "start"},
          {x - 9, y - 9, "end"},    {x - 9, y + 18, "end"},  {x + 16, y + 4, "start"},
          {x - 16, y + 4, "end"},   {x, y - 18, "middle"},   {x, y + 27, "middle"}};
}

std::optional<LabelPlacer::Spot> LabelPlacer::place(std::string_view text, double size,
                                                    const std::vector<Spot>& spots,
                                                    bool may_cross) {
  for (const bool strict : {true, false}) {
    if (!strict && !may_cross) {
      break;
    }
    for (const Spot& spot : spots) {
      const Box box = text_box(text, spot.x, spot.y, spot.anchor, size);
      if (!box.inside(inner()) || collides(box) || (strict && crosses_segment(box))) {
        continue;
      }
      taken_.push_back(box);
      return spot;
    }
  }
  return std::nullopt;
}

}  // namespace plot
