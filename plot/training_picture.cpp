/*
 * Lays out one training run as a complete SVG picture: a title block, two panels side by side and
 * a legend under each. training_picture gathers the title's texts first, because the number of
 * their lines fixes where the panels start; panels_under turns that height into the two plot
 * frames, and draw_panels fills them with drawings chosen by the number of weights and by how the
 * run ended. The panels hand back their legends, which are wrapped and drawn last, and only then
 * is the picture's height known. The drawing collects in one SvgFragment, and svg_document puts
 * the sized document around it at the end.
 */
#include "plot/training_picture.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "plot/conflict_table.h"
#include "plot/grid_panel.h"
#include "plot/mistakes_panel.h"
#include "plot/picture_legend.h"
#include "plot/picture_parts.h"
#include "plot/picture_text.h"
#include "plot/plane_panel.h"
#include "plot/svg_document.h"
#include "plot/threshold_panel.h"
#include "plot/weights_panel.h"

namespace trainers::plot {
namespace {

// The outcome's size; a long conflict makes a long sentence of several lines.
constexpr double OUTCOME_SIZE = 15;
constexpr double OUTCOME_STEP = 20;

// The lines above the panels.
struct TitleBlock {
  std::string heading;
  std::string outcome;
  std::vector<std::string> outcome_lines;
  std::string consequence;
  std::string departure;
  std::vector<std::string> proof;
  std::vector<std::string> weights;

  // The room the outcome's lines after the first take.
  double outcome_extra() const {
    // Needs at least one outcome line, since the size is unsigned and 0 - 1 would wrap round to a
    // huge number. One line takes nothing extra; three take 2 × 20 = 40 pixels.
    return OUTCOME_STEP * static_cast<double>(outcome_lines.size() - 1);
  }
  double height() const {
    // Must count the same lines that draw_title_block draws. There the last of k lines after the
    // outcome has its baseline at 56 + outcome_extra() + k × LINE_STEP, so this height ends 2
    // pixels below it; a line added there but not here would crowd the panels' titles.
    return 58 + outcome_extra() + LINE_STEP * static_cast<double>(weights.size() + proof.size()) +
           (consequence.empty() ? 0 : LINE_STEP) + (departure.empty() ? 0 : LINE_STEP);
  }
};

// A slide's picture: laid out this wide, its type is larger beside it.
constexpr int SLIDE_WIDTH = 640;

TitleBlock title_block(std::string_view text_name, const PlotSet& plot_set,
                       const TrainingRecord& record, double width, bool slide) {
  TitleBlock title;
  title.heading = heading_text(text_name, record.rule);
  title.outcome = outcome_sentence(plot_set, record);
  // The 40 is the 20 pixels before the text, where draw_title_block starts it, and as much after
  // it: a slide's lines get 640 - 40 = 600. The sentence is also kept whole, for the text given to
  // svg_document.
  title.outcome_lines = wrapped_text(title.outcome, width - 40, OUTCOME_SIZE, 4);
  title.consequence = consequence_text(record);
  title.departure = departure_sentence(plot_set, record);
  if (const std::string proof = proof_text(plot_set, record); !proof.empty()) {
    title.proof = wrapped_text(proof, width - 40, FONT_SIZE, 3);
  }
  title.weights = weight_lines(record, width - 40, slide ? 1 : 3);
  return title;
}

// A slide's legend: the lines that explain a symbol drawn, without the
// notes in words.
Legend slide_legend(const Legend& legend) {
  Legend kept;
  for (const LegendLine& line : legend) {
    if (line.symbol != LegendLine::Symbol::none) {
      kept.push_back(line);
    }
  }
  return kept;
}

void draw_title_block(SvgFragment& body, const TitleBlock& title) {
  body.text_element("text",
                    {{"id", "heading"},
                     {"x", 20},
                     {"y", 30},
                     {"font-size", 18},
                     {"font-weight", "bold"},
                     {"fill", INK}},
                    title.heading);
  body.text_lines(
      {{"id", "outcome"}, {"x", 20}, {"y", 54}, {"font-size", OUTCOME_SIZE}, {"fill", INK}},
      title.outcome_lines, 20, OUTCOME_STEP);
  // From here y is the next line's baseline and moves on only past a line that was drawn, so an
  // absent consequence or departure leaves no gap.
  double y = 54 + title.outcome_extra() + LINE_STEP + 2;
  if (!title.consequence.empty()) {
    body.text_element("text", {{"x", 20}, {"y", y}, {"fill", INK}}, title.consequence);
    y += LINE_STEP;
  }
  if (!title.departure.empty()) {
    body.text_element("text", {{"id", "wrap"}, {"x", 20}, {"y", y}, {"fill", INK}},
                      title.departure);
    y += LINE_STEP;
  }
  for (const std::string& line : title.proof) {
    body.text_element("text", {{"class", "proof"}, {"x", 20}, {"y", y}, {"fill", INK}}, line);
    y += LINE_STEP;
  }
  for (const std::string& line : title.weights) {
    body.text_element("text", {{"x", 20}, {"y", y}, {"fill", MUTED}}, line);
    y += LINE_STEP;
  }
}

// The two panels side by side under the title block, each with its title
// above its plot area.
struct Panels {
  double top;
  Frame left;
  Frame right;
  double half_width;  // each panel's share of the picture's width
};

// Both frames start 26 below `top`, which leaves a strip for the panel titles at top + 16. On a
// slide each half is 320 wide, so the right frame starts at 320 + 74 = 394 and is 320 - 74 - 22 =
// 224 wide.
Panels panels_under(double title_height, int n, bool grid, double panel_width, double plot_height) {
  if (grid) {
    const double top = title_height + 10;
    return {top,
            {74, top + 26, panel_width - 74 - 22, plot_height},
            {panel_width + 74, top + 26, panel_width - 74 - 22, plot_height},
            panel_width};
  }
  const double top = title_height + 10;
  const double margin_left = 74;
  // n counts the bias weight, so 3 and 2 mean two inputs and one. With more, the weights panel
  // writes names from 12 pixels past its frame's right edge and needs the wider margin; on a slide
  // its frame is then 320 - 74 - 74 = 172 wide.
  const double margin_right = n == 3 || n == 2 ? 22 : 74;
  return {top,
          {margin_left, top + 26, panel_width - margin_left - margin_right, plot_height},
          {panel_width + margin_left, top + 26, panel_width - margin_left - 22, plot_height},
          panel_width};
}

// Draws both panels with their titles; returns their legends, left and
// right.
std::pair<Legend, Legend> draw_panels(SvgFragment& body, const Panels& panels,
                                      const PlotSet& plot_set, const TrainingRecord& record,
                                      const PictureChoices& choices) {
  const int n = plot_set.set.n;
  body.text_element(
      "text",
      {{"x", panels.left.x}, {"y", panels.top + 16}, {"font-weight", "bold"}, {"fill", INK}},
      left_panel_title(n, record, choices.grid.has_value(), choices.slide));
  // A refused conflict of many inputs that lies flat is drawn beside its
  // table, where the chart of no epoch would stand empty.
  const std::optional<ConflictFlat> flat =
      n > 3 && record.ending == Ending::not_separable && record.epochs == 0
          ? conflict_flat(plot_set, record)
          : std::nullopt;
  const bool flat_beside = flat.has_value();
  if (!flat_beside) {
    body.text_element(
        "text",
        {{"x", panels.right.x}, {"y", panels.top + 16}, {"font-weight", "bold"}, {"fill", INK}},
        right_panel_title(record.rule));
  }
  Legend left;
  body.open_group("g", {{"id", "left-panel"}});
  if (n == 3) {
    left = draw_plane_panel(body, panels.left, plot_set, record,
                            choices.view ? std::optional(choices.view->x) : std::nullopt,
                            choices.view ? choices.view->y : std::nullopt);
  } else if (n == 2) {
    left = draw_threshold_panel(body, panels.left, plot_set, record,
                                choices.view ? std::optional(choices.view->x) : std::nullopt);
  } else if (record.ending == Ending::not_separable) {
    // Tested before the grid, so a set of many inputs that no weights separate gets its table even
    // when a grid was asked for. The table is given the half's width less 12, not the frame's.
    left = draw_conflict_table(body, panels.left, plot_set, record, panels.half_width - 12,
                               !flat_beside);
  } else if (choices.grid && record.epochs > 0) {
    left = draw_grid_panel(body, panels.left, plot_set, record, choices.grid->width,
                           choices.grid->height);
  } else {
    // A grid also ends up here when no epoch was trained: there are no weights to show then, and
    // the weights panel writes a note in place of its chart.
    left = draw_weights_panel(body, panels.left, plot_set, record);
  }
  body.close_group();
  body.open_group("g", {{"id", "right-panel"}});
  Legend right;
  if (flat_beside) {
    const double side = std::min(panels.right.width, panels.right.height);
    // The largest square that fits, centred across the frame and level with its top. A frame 224
    // wide and 220 high gives a side of 220, moved 2 to the right.
    const Frame square{panels.right.x + (panels.right.width - side) / 2, panels.right.y, side,
                       side};
    draw_conflict_flat(body, square, panels.top + 16, plot_set, record, *flat);
  } else {
    right = draw_mistakes_panel(body, panels.right, plot_set, record, choices.log_epochs);
  }
  body.close_group();
  return {std::move(left), std::move(right)};
}

}  // namespace

int picture_width(const PictureChoices& choices) {
  return choices.slide ? SLIDE_WIDTH : WIDTH;
}

std::string training_picture(std::string_view text_name, const PlotSet& plot_set,
                             const TrainingRecord& record, const PictureChoices& choices) {
  const int width = picture_width(choices);
  const double panel_width = width / 2.0;
  const TitleBlock title = title_block(text_name, plot_set, record, width, choices.slide);
  // A conflict's table beside its flat takes no more height than it needs.
  const int n = plot_set.set.n;
  // This must stay the same test as in draw_panels: the height chosen here is meant for the table
  // and flat that are drawn there.
  const bool flat_beside = n > 3 && record.ending == Ending::not_separable && record.epochs == 0 &&
                           conflict_flat(plot_set, record).has_value();
  // The table's height plus 12 is held between 220 and 330: a table of 150 gives 220, one of 250
  // gives 262, and one of 400 gives 330.
  const double plot_height = n == 2 ? 190
                             : flat_beside
                                 ? std::clamp(conflict_table_height(record, 330) + 12, 220.0, 330.0)
                                 : 330;
  const Panels panels =
      panels_under(title.height(), n, choices.grid && record.epochs > 0, panel_width, plot_height);

  // SVG paints in document order, so the white ground has to go in before everything else.
  SvgFragment body;
  body.element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#FFFFFF"}});
  draw_title_block(body, title);
  const auto [left_parts, right_parts] = draw_panels(body, panels, plot_set, record, choices);

  // The legends under the panels, each broken to the width of its half.
  const double legend_top = panels.left.bottom() + 62;
  // Both legends start 50 left of their frames, at 24 from the edge of their half. On a slide the
  // left one may be 320 - 24 - 12 = 284 wide, and the right one 640 - 344 - 12 = 284 as well.
  const double left_x = panels.left.x - 50;
  const double right_x = panels.right.x - 50;
  const Legend left_legend =
      wrapped(choices.slide ? slide_legend(left_parts) : left_parts, panel_width - left_x - 12);
  const Legend right_legend =
      wrapped(choices.slide ? slide_legend(right_parts) : right_parts, width - right_x - 12);
  body.open_group("g", {{"id", "legend"}});
  draw_legend(body, left_legend, left_x, legend_top);
  draw_legend(body, right_legend, right_x, legend_top);
  body.close_group();
  // The longer legend decides the height. It is rounded up below because the cast alone would drop
  // the fraction and cut the bottom edge.
  const double height =
      legend_top + std::max(legend_height(left_legend), legend_height(right_legend)) + 4;
  return svg_document(width, static_cast<int>(std::ceil(height)), FONT, FONT_SIZE,
                      join({title.heading, ": ", title.outcome}), body);
}

}  // namespace trainers::plot
