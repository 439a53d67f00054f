#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plot/picture_legend.h"
#include "plot/plot_training.h"

// What the picture says in words: the title block, the panels' titles, the
// legends, the notes in empty panels and the labels beside what is drawn.
// The panels tell what they drew; the sentences are made here.
namespace trainers::plot {

// The outcome of a run in English, as the picture's title gives it:
// "ended after 6 epochs, 10 corrections", "weights repeat after 4 epochs with
// period 1", "no weight vector separates patterns 1, 2, 3 and 4", ...
std::string outcome_sentence(const PlotSet& plot_set, const TrainingRecord& record);

// The title's first line: the training text's name and the rule.
std::string heading_text(std::string_view text_name, Rule rule);

// The line under the outcome of a run that could never end, saying what
// became of it; empty for a run that ended.
std::string consequence_text(const TrainingRecord& record);

// The line under the outcome of a run whose 16-bit sums wrapped, saying
// where that first happened and what it means; empty without a wrap.
std::string departure_sentence(const PlotSet& plot_set, const TrainingRecord& record);

// The identity that proves a refused conflict, as the trainers write it on
// standard error without the program's name ("proof: pattern 2 \"B\" +
// pattern 3 \"C\" = pattern 1 \"A\" + pattern 4 \"D\" (target 1 on the left,
// 0 on the right): ..."), or the sentence telling that it is too large to
// show; empty for other runs.
std::string proof_text(const PlotSet& plot_set, const TrainingRecord& record);

// The lines of text under the title, at most `most` of `width` pixels: the
// weights, the bias weight last.
std::vector<std::string> weight_lines(const TrainingRecord& record, double width, std::size_t most);

// The titles of the left panel (by the number of values `n` of a pattern,
// the run, and whether the input weights are drawn as an image; a shorter
// one for a `narrow` panel) and of the right one.
std::string_view left_panel_title(int n, const TrainingRecord& record, bool grid,
                                  bool narrow = false);
std::string_view right_panel_title(Rule rule);

// What the rule counts in each epoch: "errors" or "corrections".
std::string_view mistakes_word(Rule rule);

// Why a panel with no epoch to show is empty.
std::vector<std::string> not_started_note(const PlotSet& plot_set, const TrainingRecord& record);

// The label of the patterns `ks` at one place: "A (1)", with its target
// when that is neither 0 nor 1 ("B (2), target 2"), at most three of them
// named and the rest counted ("A (1), B (2), C (3) +2").
std::string place_label(const PlotSet& plot_set, std::span<const int> ks);

// The label beside the line of the threshold at x1 = `threshold`.
std::string threshold_label(double threshold);

// The label of a point of the threshold's path: "epoch 3".
std::string epoch_label(std::int64_t epoch);

// The name of weight i (0-based): "w1".
std::string weight_name(std::size_t i);

// The label at the right end of `count` input weights that end alike and
// too many to name: "×5".
std::string weight_count_label(std::size_t count);

// Why the weights are drawn instead of the patterns, for `n` values a
// pattern.
std::string inputs_note(std::size_t n);

// What the panel of two inputs drew, for its legend.
struct PlaneDrawn {
  double fires_share = 0;              // of the view, where the unit fires
  bool final_line = false;             // the final line crosses the view
  std::size_t earlier_lines = 0;       // lines of earlier epochs drawn,
  bool numbered = false;               // each labelled with its epoch
  bool corrections_told = false;       // a label names the patterns corrected in its epoch
  std::vector<std::int64_t> unseen;    // epochs whose line misses the view,
  bool unseen_listed = false;          // few enough to be listed
  std::size_t earlier_candidates = 0;  // earlier epochs with a line of their own,
  std::int64_t earlier_first = 0;      // the first and the last of them drawn
  std::int64_t earlier_last = 0;
  bool hulls = false;                                       // the conflict's hulls,
  bool hull_areas = false;                                  // either of them an area
  int on_line = 0;                                          // patterns exactly on the final line
  bool shared = false;                                      // a place holds more than one pattern
  std::optional<std::pair<int, int>> clash = std::nullopt;  // same inputs, targets 0 and 1
  int left_out = 0;                                         // labels without room
  int outside_view = 0;                                     // patterns outside a view asked for
};

// The legend of the panel of two inputs.
Legend plane_legend(const PlotSet& plot_set, const TrainingRecord& record, const PlaneDrawn& drawn);

// Consecutive epochs first ... last.
struct EpochRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
};

// What the panel of one input drew, for its legend.
struct ThresholdDrawn {
  double fires_share = 0;                     // of the view, where the unit fires
  std::optional<double> threshold;            // the final one, when w1 is not 0
  bool threshold_shown = false;               // inside the view
  bool path = false;                          // the threshold after each epoch
  std::vector<EpochRange> path_outside = {};  // epochs whose threshold lies outside the view
  std::vector<EpochRange> path_none = {};     // epochs after which w1 = 0: no threshold
  bool spans = false;                         // the conflict's spans
  int on_line = 0;                            // patterns exactly at the final threshold
  bool shared = false;                        // a place holds more than one pattern
  std::optional<std::pair<int, int>> clash = std::nullopt;  // same input, targets 0 and 1
  int left_out = 0;                                         // labels without room
  int outside_view = 0;                                     // patterns outside a view asked for
};

// The legend of the panel of one input.
Legend threshold_legend(const PlotSet& plot_set, const TrainingRecord& record,
                        const ThresholdDrawn& drawn);

// How a weight's line is drawn.
struct WeightStyle {
  std::string colour;
  std::string dash;  // empty: solid
};

// The legend of the weights after each epoch, `styles` holding those of
// all the weights: one line per weight when they are `distinct`, else one
// for the input weights and one for the bias weight; then why the weights
// are drawn, and, when `counted`, what a count at the right end means.
// Many input weights are told by where they end, `last` holding the final
// values of all the weights.
Legend weights_legend(std::span<const WeightStyle> styles, bool distinct, bool counted,
                      std::span<const double> last);

// The legend of the chart of the mistakes per epoch, drawn in columns of
// `width` epochs each, or on a logarithmic axis of epochs as a band with a
// line.
Legend mistakes_legend(const TrainingRecord& record, std::int64_t width, bool log_epochs = false);

// The conflict drawn in the plane of the two inputs that alone vary over it.
struct PlaneOfConflict {
  bool hull_areas = false;  // either hull an area rather than a segment
  bool line = false;        // the conflict lies on a line
};

// The legend of the table of a conflict, with the `proof` column or not,
// and its `plane` when drawn.
Legend conflict_table_legend(const PlotSet& plot_set, const TrainingRecord& record, bool proof,
                             const std::optional<PlaneOfConflict>& plane);

// The name of input i (0-based): "x1".
std::string weight_input_name(std::size_t i);

// The legend of the input weights drawn as an image of `width` × `height`.
Legend grid_legend(const PlotSet& plot_set, const TrainingRecord& record, int width, int height);

// The label beside patterns at one place that are more than one: "×2".
std::string place_count_label(std::size_t count);

}  // namespace trainers::plot
