/*
 * Draws what surrounds a plotted area as SVG: grid, border, ticks with their texts and axis
 * titles, or a bordered note in place of all that. Data values go through the two scales to
 * pixels, while the tick texts are worked out from the whole list of ticks, because their decimals
 * and shortening depend on the step and on the largest value. Nothing is kept between calls. SVG
 * paints in document order, so the grid comes first and the border and ticks lie over it.
 */
#include "plot/picture_axes.h"

#include <algorithm>
#include <cmath>

namespace trainers::plot {

// The first two ticks set the step for the whole list, so they must ascend; a single tick counts
// as a step of 1.
std::vector<std::string> tick_texts(const std::vector<double>& ticks) {
  double largest = 0;
  for (const double t : ticks) {
    largest = std::max(largest, std::fabs(t));
  }
  const double step = ticks.size() >= 2 ? ticks[1] - ticks[0] : 1;
  // A step of 0.2 gives ceil(0.7) = 1 decimal and 0.05 gives ceil(1.3) = 2. The 1e-9 keeps a step
  // such as 0.01 from gaining a decimal when its logarithm comes out a hair above a whole number.
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  // Shortened only where the axis reaches 10000, and only ticks on the grid
  // of multiples of the step: from a million in millions with the decimals
  // the value needs ("1.5M", not "1500k").
  const bool shorten = largest >= 1e4 && step >= 1;
  std::vector<std::string> texts;
  for (const double t : ticks) {
    // Measured from zero, not from the first tick: with a step of 20000, a last tick of 47000
    // leaves 7000 and keeps its digits.
    const bool on_grid = std::fmod(t, step) == 0;
    // Being a multiple of 1000, the value fits in three decimals of a million without loss:
    // 1234000 is 1.234.
    if (shorten && on_grid && std::fabs(t) >= 1e6 && std::fmod(t, 1e3) == 0) {
      texts.push_back(join({with_minus_sign(number_text(t / 1e6, 3)), "M"}));
    } else if (shorten && on_grid && t != 0 && std::fmod(t, 1e3) == 0) {
      // Zero is kept out of this branch so that it reads "0" and not "0k".
      texts.push_back(join({with_minus_sign(number_text(t / 1e3, 0)), "k"}));
    } else {
      texts.push_back(with_minus_sign(number_text(t, decimals)));
    }
  }
  return texts;
}

// Centred text may overhang the frame by 16 pixels. With `right` at 500 and a text 40 wide, a tick
// at 490 stays centred (470 to 510), while one at 500 would reach 520 and so runs from 464 to 504.
TickTextPlace x_tick_place(std::string_view text, double px, double right) {
  const double width = text_width(text, SMALL_SIZE);
  if (px + width / 2 > right + 16) {
    return {{px + 4 - width, px + 4}, true};
  }
  return {{px - width / 2, px + width / 2}, false};
}

void draw_axes(SvgFragment& svg, const Frame& frame, const Scale& sx,
               const std::vector<double>& x_ticks, const std::string& x_title, const Scale& sy,
               const std::vector<double>& y_ticks, const std::string& y_title,
               const std::vector<std::string>& given_x_texts) {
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
  // Given texts count only when there is one for each tick. Any other number, as with the default
  // empty list, falls back to tick_texts, which keeps x_texts[i] below within range.
  const std::vector<std::string> x_texts =
      given_x_texts.size() == x_ticks.size() ? given_x_texts : tick_texts(x_ticks);
  for (std::size_t i = 0; i < x_ticks.size(); ++i) {
    const double px = sx.at(x_ticks[i]);
    svg.element("line", {{"x1", px},
                         {"y1", frame.bottom()},
                         {"x2", px},
                         {"y2", frame.bottom() + 5},
                         {"stroke", MUTED}});
    // A value at the right end is kept from running past the panel.
    const std::string& text = x_texts[i];
    const TickTextPlace place = x_tick_place(text, px, frame.right());
    // At the end the text is anchored by its right edge, so that edge holds even where the real
    // font is wider or narrower than the estimate.
    svg.text_element("text",
                     {{"x", place.at_end ? place.extent.hi : px},
                      {"y", frame.bottom() + 17},
                      {"text-anchor", place.at_end ? "end" : "middle"}},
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
    // The title is turned about its own anchor point, so the position and the centre of rotation
    // must stay the same pair; otherwise the title would swing away from the axis.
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
    // Leaves 10 pixels free at each side and allows four parts for each given line. An empty line
    // comes back as one empty part and so keeps its row.
    for (std::string& part : wrapped_text(line, frame.width - 20, FONT_SIZE, 4)) {
      shown.push_back(std::move(part));
    }
  }
  // Centres the block of baselines: with three lines the first lies one LINE_STEP above the
  // middle.
  double y = frame.y + frame.height / 2 - LINE_STEP * static_cast<double>(shown.size() - 1) / 2;
  for (const std::string& line : shown) {
    svg.text_element(
        "text",
        {{"x", frame.x + frame.width / 2}, {"y", y}, {"text-anchor", "middle"}, {"fill", MUTED}},
        line);
    y += LINE_STEP;
  }
}

}  // namespace trainers::plot
