#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plot/chart_geometry.h"
#include "plot/svg_document.h"
#include "trainset/training_set.h"

// The pieces every panel of the picture is drawn with: its style, the
// estimated size of texts, the patterns' markers, the plot area and the
// placing of labels where they overlap nothing. The legends and the axes
// have their own headers.
namespace trainers::plot {

// Sizes in pixels.
inline constexpr int WIDTH = 880;
inline constexpr double PANEL_WIDTH = WIDTH / 2.0;
inline constexpr std::string_view FONT = "DejaVu Sans, Verdana, Arial, sans-serif";
inline constexpr int FONT_SIZE = 13;
inline constexpr int SMALL_SIZE = 11;
inline constexpr double LINE_STEP = 18;  // between legend lines
// A generous average advance of the fonts above, as a share of the size,
// so that estimated text boxes are never smaller than the drawn text.
inline constexpr double CHAR_WIDTH = 0.64;

// Colours that colour-blind readers tell apart too; every target also has
// its own shape.
inline constexpr std::string_view TARGET_1 = "#0072B2";      // blue: filled circle
inline constexpr std::string_view TARGET_0 = "#D55E00";      // vermilion: hollow square
inline constexpr std::string_view OTHER_TARGET = "#6E6E6E";  // grey: hollow diamond
inline constexpr std::string_view FIRES = "#D7E7F5";         // light blue: where the unit fires
inline constexpr std::string_view INK = "#1A1A1A";
inline constexpr std::string_view MUTED = "#595959";
inline constexpr std::string_view GRID = "#E6E6E6";
inline constexpr std::string_view BARS = "#4D4D4D";
inline constexpr std::string_view FEWEST_BARS = "#B3B3B3";
inline constexpr std::string_view REPEAT_BAND = "#F3E3A6";
inline constexpr std::string_view MEAN_LINE = "#0072B2";  // blue: the mean mistakes per epoch
// Lines after earlier epochs are dashed, so that they never pass for grid lines.
inline constexpr std::string_view EARLIER_DASH = "5 3";
// Lines of the weights, in the order of the weights (the bias weight is INK).
inline constexpr std::string_view WEIGHT_COLOURS[] = {"#0072B2", "#D55E00", "#009E73",
                                                      "#CC79A7", "#E69F00", "#56B4E9"};
inline constexpr std::string_view WEIGHT_DASHES[] = {"", "6 3", "2 2", "8 3 2 3", "4 4", "1 3"};

// Estimated width of `text` (UTF-8) at `size`: never less than it is drawn.
double text_width(std::string_view text, double size);

// The box of a text of `size` drawn at (x, baseline) with `anchor`
// ("start", "middle" or "end").
Box text_box(std::string_view text, double x, double baseline, std::string_view anchor,
             double size);

// A number's text with a typographic minus: "-2" as "\u22122".
std::string with_minus_sign(const std::string& text);

// A colour of the sequential scale of epochs, colour-blind safe (viridis,
// without its palest end): `t` from 0, the oldest, light yellow-green, to 1,
// the newest, dark violet; as "#RRGGBB".
std::string sequential_colour(double t);

// A whole number in decimal with its digits grouped by three with a thin
// space (U+2009) from 10000 on: "9999", "12\u2009345", "-1\u2009500\u2009000".
std::string grouped(std::int64_t number);

// `text` with the digits of a whole number in it grouped as grouped() does:
// only a text of an optional "-" and digits alone ("-20000"); any other
// (a fraction, an exponent) is returned as it is.
std::string grouped_digits(const std::string& text);

// Which shape and colour a target is drawn in.
enum class Marker { target_1, target_0, other };

// The marker of a target: target 1, target 0, any other.
Marker marker_of(trainset::PatternValue target);

// Draws a marker centred at (x, y), `scale` times the usual size (smaller
// where many patterns crowd).
void draw_marker(SvgFragment& svg, Marker marker, double x, double y, double scale = 1);

// The mark of a pattern exactly on the final line or threshold, which
// gives output 0 there: a solid ring in the colour of target 0.
void draw_on_line_mark(SvgFragment& svg, double x, double y, double scale);

// A ring around a pattern that the outcome names.
void draw_ring(SvgFragment& svg, double x, double y, double scale);

// `text` broken at spaces into lines of at most `width` pixels at `size`,
// at most `most` of them: a text that needs more ends its last line in
// "...".
std::vector<std::string> wrapped_text(std::string_view text, double width, double size,
                                      std::size_t most);

// The plot area of a panel, in pixels.
struct Frame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  Box box() const { return {x, y, right(), bottom()}; }
};

// Places texts where they overlap nothing placed so far and stay inside the
// plot area.
class LabelPlacer {
 public:
  explicit LabelPlacer(const Frame& frame) : frame_(frame.box()) {}

  void take(const Box& box) { taken_.push_back(box); }
  // True when `p` lies in the plot area.
  bool holds(Point p) const {
    return p.x >= frame_.x0 && p.x <= frame_.x1 && p.y >= frame_.y0 && p.y <= frame_.y1;
  }
  // Segments that labels should rather not cross; a firm one (the line or
  // threshold of the final weights) even where the others must be crossed.
  void avoid(Point p, Point q, bool firm = false) { segments_.push_back({p, q, firm}); }

  struct Spot {
    double x;
    double y;
    std::string_view anchor;
  };

  // The first of `spots` where `text` fits inside the plot area and
  // overlaps nothing taken, preferring spots that cross no avoided segment
  // (`may_cross` false: only those will do), then those that cross no firm
  // one; marks it taken.
  std::optional<Spot> place(std::string_view text, double size, const std::vector<Spot>& spots,
                            bool may_cross = true);

 private:
  Box inner() const { return {frame_.x0 + 2, frame_.y0 + 2, frame_.x1 - 2, frame_.y1 - 2}; }
  bool collides(const Box& box) const {
    return std::any_of(taken_.begin(), taken_.end(), [&](const Box& b) { return b.overlaps(box); });
  }
  // A label that only touches a line reads as crossed too: the box is
  // taken a little larger.
  bool crosses_segment(const Box& box, bool firm_only) const {
    const Box near{box.x0 - 2, box.y0 - 2, box.x1 + 2, box.y1 + 2};
    return std::any_of(segments_.begin(), segments_.end(), [&](const Segment& s) {
      return (s.firm || !firm_only) && segment_crosses(s.p, s.q, near);
    });
  }

  struct Segment {
    Point p;
    Point q;
    bool firm;
  };

  Box frame_;
  std::vector<Box> taken_;
  std::vector<Segment> segments_;
};

// Writes `text` small, in ink, at the first of `spots` where `placer` finds
// room for it; nothing when there is none.
void place_small_label(SvgFragment& svg, LabelPlacer& placer, const std::string& text,
                       const std::vector<LabelPlacer::Spot>& spots);

// Spots around a marker at (x, y), the nearest first.
std::vector<LabelPlacer::Spot> spots_around(double x, double y);

// Spots farther from a marker at (x, y), for a label that found no room
// nearer; such a label is joined to its marker by a leader line.
std::vector<LabelPlacer::Spot> spots_farther(double x, double y);

}  // namespace trainers::plot
