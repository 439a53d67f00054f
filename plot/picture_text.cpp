/*
 * Puts a training run and what was drawn of it into words: the heading, the outcome and its
 * consequence, panel titles, short labels and the lines of each legend. The functions keep no
 * state; they read the plot set, the training record and, for some legends, a summary of what was
 * drawn, so that summary must be complete before its legend is built. Legend builders append lines
 * in the order in which they are to be read, and leave out a line whose subject is absent. Small
 * helpers at the top give shared wording, so that counts, pattern names and epochs read alike
 * everywhere. Weight counts include the bias weight, which comes last.
 */
#include "plot/picture_text.h"

#include <limits>

#include "plot/picture_parts.h"
#include "plot/svg_document.h"
#include "separability/conflict_certificate.h"
#include "training/report_sentences.h"

namespace trainers::plot {
namespace {

// Both forms are passed whole because some carry a verb: "pattern lies" against "patterns lie".
// Only a count of exactly 1 takes the first form, so 0 reads as a plural.
std::string plural(std::int64_t count, std::string_view one, std::string_view many) {
  return join({grouped(count), " ", count == 1 ? one : many});
}

// A label of pattern k as the picture shows it: "A (1)", and with its
// target when that is neither 0 nor 1: "B (2), target 2".
std::string pattern_name(const PlotSet& plot_set, int k) {
  // Pattern numbers start at 1 while the labels are indexed from 0, hence the step down by one;
  // target() takes the number itself. A k of 0 would index before the first label.
  const std::string label = shown_bytes(plot_set.labels[static_cast<std::size_t>(k - 1)], 8);
  const trainset::PatternValue target = plot_set.set.target(k);
  if (target != 0 && target != 1) {
    return join({label, " (", std::to_string(k), "), target ", std::to_string(target)});
  }
  return join({label, " (", std::to_string(k), ")"});
}

// Ranges of epochs in words: "epoch 3", "epochs 1–13, 15 and 20–22",
// the first four of many with the rest counted ("and 9 more epochs").
std::string epoch_ranges_text(std::span<const EpochRange> ranges) {
  // The limit counts ranges, not epochs. With six ranges of which the last two are 20–22 and 30,
  // four are written out and the rest become "and 4 more epochs" (3 + 1).
  constexpr std::size_t MOST = 4;
  const auto range_text = [](const EpochRange& range) {
    return range.first == range.last ? grouped(range.first)
                                     : join({grouped(range.first), "\u2013", grouped(range.last)});
  };
  // The singular needs one range of one epoch: 1–13 is a single range but still reads "epochs". An
  // empty list would leave the bare word "epochs", so the callers test for that before they call.
  const bool one = ranges.size() == 1 && ranges[0].first == ranges[0].last;
  std::string text = one ? "epoch " : "epochs ";
  const std::size_t named = ranges.size() > MOST ? MOST : ranges.size();
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) {
      // The comparison is with the full count, not with the number named: when ranges are left
      // over, the fourth is joined by a comma, and the only "and" is the one before the count of
      // the rest.
      text += i + 1 == ranges.size() ? " and " : ", ";
    }
    text += range_text(ranges[i]);
  }
  if (named < ranges.size()) {
    std::int64_t more = 0;
    for (std::size_t i = named; i < ranges.size(); ++i) {
      // Both ends of a range belong to it, so its length is last - first + 1: 20–22 gives 3.
      more += ranges[i].last - ranges[i].first + 1;
    }
    text += join({" and ", plural(more, "more epoch", "more epochs")});
  }
  return text;
}

// The epoch after which the weights were those at the end already, when
// every epoch has its own column and that is before the last epoch.
std::optional<std::int64_t> final_weights_since(const TrainingRecord& record) {
  // A wider column keeps one set of weights for several epochs, so it could not tell in which of
  // them the final weights were reached.
  const auto& columns = record.history.columns();
  if (record.history.width() != 1 || columns.empty()) {
    return std::nullopt;
  }
  // Walks back from the last column over the unbroken tail that has the final weights. For weights
  // A, B, C, C, C after epochs 1 to 5 the index goes 4, 3, 2 and the answer is epoch 3. Weights
  // that were met earlier and then left again do not count, because the walk stops at the first
  // difference.
  std::size_t since = columns.size() - 1;
  while (since > 0 && columns[since - 1].weights == record.weights) {
    --since;
  }
  // The tail is only the last epoch itself, so there is no earlier epoch to name and the caller
  // falls back to naming the last one.
  if (columns[since].last == record.epochs) {
    return std::nullopt;
  }
  return columns[since].last;
}

// What the legend calls the final line or threshold.
std::string final_line_text(const TrainingRecord& record, std::string_view what) {
  // Both forms name an epoch, so that the legend can be matched with the lines and labels of the
  // picture: the one that first reached the lasting weights where it is known, else the last one.
  if (const std::optional<std::int64_t> since = final_weights_since(record)) {
    return join({"the final ", what, ", reached in epoch ", grouped(*since)});
  }
  return join({"the ", what, " after the last epoch (", grouped(record.epochs), ")"});
}

// The legend's line on the shaded side, for the share of the view it covers.
LegendLine fires_line(double share) {
  // With nothing shaded there is no colour to explain, so this line comes without a symbol.
  if (share <= 0) {
    return {LegendLine::Symbol::none, "the unit fires nowhere in view (output 0)"};
  }
  // The small tolerance absorbs rounding in the share: a view covered to 1 - 1e-10 still reads as
  // "everywhere" and not as a partly shaded one.
  if (share >= 1 - 1e-9) {
    return {LegendLine::Symbol::fires, "the unit fires everywhere in view (output 1)"};
  }
  return {LegendLine::Symbol::fires, "where the unit fires (output 1)"};
}

// What the legend says about the markers in use.
void add_marker_lines(Legend& legend, const PlotSet& plot_set, const TrainingRecord& record) {
  // Indexed by the value of Marker, so the slots follow the order of its enumerators: target_1,
  // target_0, other. Reordering the enumeration without the tests below would attach the wrong
  // words to the markers.
  bool seen[3] = {false, false, false};
  for (int k = 1; k <= plot_set.set.pattern_count; ++k) {
    seen[static_cast<int>(marker_of(plot_set.set.target(k)))] = true;
  }
  if (seen[0]) {
    legend.push_back({LegendLine::Symbol::target_1, "target 1"});
  }
  if (seen[1]) {
    legend.push_back({LegendLine::Symbol::target_0, "target 0"});
  }
  if (seen[2]) {
    legend.push_back(
        {LegendLine::Symbol::other_target, record.rule == Rule::perceptron
                                               ? "another target (never corrected)"
                                               : "another target (the unit gives only 0 or 1)"});
  }
}

// Covers only the endings in which training cannot succeed. Patterns ringed because stable weights
// fail in whole numbers are explained by consequence_text() instead.
void add_ring_line(Legend& legend, const TrainingRecord& record) {
  if (record.ending == Ending::not_separable) {
    legend.push_back({LegendLine::Symbol::ring, "the patterns no weights separate"});
  } else if (record.ending == Ending::unreachable_target) {
    legend.push_back({LegendLine::Symbol::ring, "the target the unit can never give"});
  }
}

// Two patterns at the same inputs with targets 0 and 1: a clash that no
// weights can part, told in words whatever conflict the outcome names.
void add_clash_line(Legend& legend, const PlotSet& plot_set,
                    const std::optional<std::pair<int, int>>& clash) {
  if (clash) {
    legend.push_back(
        {LegendLine::Symbol::none,
         join({pattern_name(plot_set, clash->first), " and ", pattern_name(plot_set, clash->second),
               ": the same inputs, targets 0 and 1, which no weights can part"})});
  }
}

void add_outside_view_line(Legend& legend, int outside) {
  // A count of zero adds nothing, so the caller can pass its count without testing it first.
  if (outside > 0) {
    legend.push_back(
        {LegendLine::Symbol::none,
         join({plural(outside, "pattern lies", "patterns lie"), " outside the view asked for"})});
  }
}

void add_left_out_line(Legend& legend, int left_out) {
  if (left_out > 0) {
    legend.push_back({LegendLine::Symbol::none,
                      join({plural(left_out, "label", "labels"), " left out for lack of room"})});
  }
}

// The plane's legend lines on the lines drawn, for a run that trained.
void add_plane_lines(Legend& legend, const TrainingRecord& record, const PlaneDrawn& drawn) {
  // The plane has two inputs, so w holds w1, w2 and the bias weight; w[0] and w[1] are read below
  // without a check of the size.
  const std::vector<double>& w = record.weights;
  legend.push_back(fires_line(drawn.fires_share));
  if (drawn.final_line) {
    // The unit fires where w·x > 0: the line itself, drawn with an edge on
    // the side of output 0, belongs to that side.
    legend.push_back({LegendLine::Symbol::boundary,
                      join({final_line_text(record, "line"), "; on it w\u00B7x = 0: output 0"})});
  } else {
    // With w1 = w2 = 0 the equation w1·x1 + w2·x2 + w3 = 0 no longer depends on the inputs, so no
    // line exists and the sign of w3 alone sets the output. In the other case a line exists but
    // does not cross the view.
    legend.push_back({LegendLine::Symbol::none,
                      w[0] == 0 && w[1] == 0 ? "w1 = w2 = 0: no line, the bias weight decides alone"
                                             : "the final line lies outside the view"});
  }
  if (drawn.on_line > 0) {
    legend.push_back(
        {LegendLine::Symbol::on_line,
         join({plural(drawn.on_line, "pattern", "patterns"), " exactly on the line: output 0"})});
  }
  if (drawn.earlier_lines > 0) {
    // Three wordings. If every candidate was drawn, no count is needed. If some were left out and
    // each epoch has its own column, the count is out of the candidates. With wider columns it is
    // out of all epochs but the last, whose line is the final one: a run of 1000 epochs reads "of
    // the 999 earlier epochs".
    const std::string which =
        drawn.earlier_lines == drawn.earlier_candidates
            ? std::string(
                  drawn.numbered && drawn.corrections_told
                      ? "the lines after earlier epochs (numbered; \u201CE: A B\u201D: A and "
                        "B corrected in epoch E moved it there)"
                  : drawn.numbered ? "the lines after earlier epochs (numbered)"
                                   : "the lines after earlier epochs, older ones fainter")
        : record.history.width() == 1
            ? join({"the lines after ", grouped(drawn.earlier_lines), " of the ",
                    grouped(drawn.earlier_candidates),
                    " earlier epochs with a line of their own, spread evenly from epoch ",
                    grouped(drawn.earlier_first), " to ", grouped(drawn.earlier_last),
                    ", older ones fainter"})
            // The candidates are columns of many epochs each: the lines
            // drawn are a few of all the earlier epochs.
            : join({"the lines after ", grouped(drawn.earlier_lines), " of the ",
                    grouped(record.epochs - 1), " earlier epochs, spread evenly from epoch ",
                    grouped(drawn.earlier_first), " to ", grouped(drawn.earlier_last),
                    ", older ones fainter"});
    // A single line has no range of colours to explain, as its first and last epoch are the same,
    // so it keeps the plain wording even when it is not numbered.
    if (drawn.numbered || drawn.earlier_lines == 1) {
      legend.push_back({LegendLine::Symbol::earlier_lines, which});
    } else {
      // Beyond the numbered few the lines take their epochs' colours.
      const std::string colours = join({"coloured from epoch ", grouped(drawn.earlier_first),
                                        " (light) to ", grouped(drawn.earlier_last), " (dark)"});
      // The same three cases as above, but the range of epochs moves into the description of the
      // colours, and the remark on fainter lines is dropped because age is shown by colour here.
      const std::string coloured =
          drawn.earlier_lines == drawn.earlier_candidates
              ? join({"the lines after earlier epochs, ", colours})
          : record.history.width() == 1
              ? join({"the lines after ", grouped(drawn.earlier_lines), " of the ",
                      grouped(drawn.earlier_candidates),
                      " earlier epochs with a line of their own, spread evenly, ", colours})
              : join({"the lines after ", grouped(drawn.earlier_lines), " of the ",
                      grouped(record.epochs - 1), " earlier epochs, spread evenly, ", colours});
      legend.push_back({LegendLine::Symbol::colour_scale, coloured});
    }
  }
  // Leaves the function early, which is right only while the lines on unseen epochs are the last
  // thing added; anything appended after them would be skipped for most pictures.
  if (drawn.unseen.empty()) {
    return;
  }
  const std::size_t count = drawn.unseen.size();
  // Whoever fills the summary decides whether the epochs are few enough to name. list_patterns()
  // only words a list of numbers, so it serves for epochs as well as for patterns.
  if (drawn.unseen_listed) {
    legend.push_back(
        {LegendLine::Symbol::none,
         join({count == 1 ? "the line after epoch " : "the lines after epochs ",
               training::list_patterns(std::span<const std::int64_t>(drawn.unseen), "and"),
               count == 1 ? " misses the view" : " miss the view"})});
  } else {
    legend.push_back(
        {LegendLine::Symbol::none, join({plural(static_cast<std::int64_t>(count),
                                                "earlier line misses", "earlier lines miss"),
                                         " the view"})});
  }
}

}  // namespace

// One clause per ending, without a full stop. consequence_text() switches over the same endings
// and opens with "but" or "so", so the two are worded to be read one after the other; a new ending
// needs a case in both.
std::string outcome_sentence(const PlotSet& plot_set, const TrainingRecord& record) {
  switch (record.ending) {
    case Ending::stable:
      if (record.rule == Rule::perceptron) {
        return join({"ended after ", plural(record.epochs, "epoch", "epochs"), ", ",
                     plural(record.corrections, "correction", "corrections")});
      }
      return join({"ended after ", plural(record.epochs, "epoch", "epochs"), ", ",
                   plural(record.mistakes, "error", "errors")});
    case Ending::stopped:
      return join(
          {"stopped after ", plural(record.epochs, "epoch", "epochs"),
           record.stop == Stop::max_epochs ? " as --max-epochs asked" : " by an interrupt (Ctrl-C)",
           ", before training ended: ",
           record.rule == Rule::perceptron ? plural(record.mistakes, "correction", "corrections")
                                           : plural(record.mistakes, "error", "errors"),
           " so far"});
    case Ending::repeating:
      return join({"weights repeat after ", plural(record.epochs, "epoch", "epochs"),
                   " with period ", grouped(record.period)});
    case Ending::not_separable:
      return join({"no weight vector separates patterns ",
                   training::list_patterns(record.conflict, "and")});
    case Ending::unreachable_target:
      return join({"pattern ", grouped(record.unreachable), " has target ",
                   grouped(plot_set.set.target(record.unreachable)), ", which is neither 0 nor 1"});
  }
  // Reached only for a value that is none of the enumerators, since each case above returns.
  return {};
}

std::string heading_text(std::string_view text_name, Rule rule) {
  // The file's own name: a long path as typed says little.
  const std::size_t slash = text_name.find_last_of('/');
  // Keeps what follows the last slash: "sets/and.txt" gives "and.txt", and a name without a slash
  // stays whole. The view points into text_name, so no copy is made before the heading is joined.
  const std::string_view name =
      slash == std::string_view::npos ? text_name : text_name.substr(slash + 1);
  return join({shown_bytes(name, 60), " \u00B7 ", rule_name(rule), " rule"});
}

// Empty when there is nothing to add: a run that was stopped, or a stable one whose weights also
// hold in whole numbers. Those cases break out of the switch to the empty return at the end.
std::string consequence_text(const TrainingRecord& record) {
  switch (record.ending) {
    case Ending::stable:
      if (!record.wrong_in_whole_numbers.empty()) {
        const std::size_t count = record.wrong_in_whole_numbers.size();
        // Up to six patterns are named; from seven on only their number is given, which keeps the
        // sentence short.
        return join({"but in whole numbers these weights give ",
                     count > 6
                         ? join({std::to_string(count), " patterns"})
                         : join({count == 1 ? "pattern " : "patterns ",
                                 training::list_patterns(record.wrong_in_whole_numbers, "and")}),
                     " the wrong output (ringed): they hold only in 16-bit arithmetic"});
      }
      break;
    case Ending::stopped:
      break;
    case Ending::repeating:
      return "so training would never end: it was stopped";
    case Ending::not_separable:
      // Epochs above zero mean that training was run although no weights can succeed, so the text
      // must not claim that it was not started.
      if (record.epochs > 0) {
        return join({"so it can never be trained: ", plural(record.epochs, "epoch", "epochs"),
                     " of training are drawn to show it (--max-epochs)"});
      }
      // A conflict of more than 12 patterns also gets its size told here: 13 patterns add "(the
      // conflict has 13 patterns)".
      if (record.conflict.size() > 12) {
        return join({"so training would never end: it was not started", " (the conflict has ",
                     grouped(record.conflict.size()), " patterns)"});
      }
      return "so training would never end: it was not started";
    case Ending::unreachable_target:
      return "so training would never end: it was not started";
  }
  return {};
}

std::string departure_sentence(const PlotSet& plot_set, const TrainingRecord& record) {
  // The departure is optional and is read without further checks below, so this test has to come
  // first. An empty sentence means that the sums never left the rule.
  if (!record.departure) {
    return {};
  }
  return join({"the 16-bit sums wrapped in epoch ", grouped(record.departure->epoch), " at ",
               pattern_name(plot_set, record.departure->pattern),
               ": from there on the run no longer follows the perceptron rule"});
}

std::vector<std::string> weight_lines(const TrainingRecord& record, double width,
                                      std::size_t most) {
  // Without an epoch there are no trained values to list, so one sentence replaces the list;
  // neither the width nor the limit on lines applies to it.
  if (record.epochs == 0) {
    return {record.weights.size() == 1 ? std::string("the weight stays 0: no epoch was run")
                                       : join({"all ", grouped(record.weights.size()),
                                               " weights stay 0: no epoch was run"})};
  }
  // Lines are filled greedily: each weight goes on the current line if it still fits, else on a
  // new one. The limit must be at least 1, as this first line exists before the limit is looked
  // at.
  std::vector<std::string> lines{join({"weights after epoch ", grouped(record.epochs), ": ("})};
  for (std::size_t i = 0; i < record.weights.size(); ++i) {
    std::string item = with_minus_sign(grouped_digits(weight_text(record.weights[i])));
    // The separator or closing bracket is made part of the item, so that the width test counts it
    // and it can never be parted from its number by a line break.
    item += i + 1 < record.weights.size() ? ", " : ")";
    if (text_width(lines.back() + item, FONT_SIZE) > width) {
      // Another line is needed but none is left: with a limit of 2, the weight that would open a
      // third line puts "..." at the end of the second. The early return also leaves out the
      // closing bracket and the remark on the bias weight, as the list is not complete.
      if (lines.size() == most) {
        lines.back() += "...";
        return lines;
      }
      // Further lines are indented to show that they continue the list. The item is then added
      // without a second test, so a weight wider than a whole line still gets its place and the
      // loop moves on.
      lines.emplace_back("  ");
    }
    lines.back() += item;
  }
  lines.back() += record.weights.size() == 1 ? ", the bias weight" : ", the bias weight last";
  return lines;
}

// n counts the weights with the bias weight, so 3 means two inputs and 2 means one input. The
// titles are returned as views of string literals, which live as long as the program; a title put
// together at run time would dangle here.
std::string_view left_panel_title(int n, const TrainingRecord& record, bool grid, bool narrow) {
  // A run refused before training has no line, threshold or weights to show.
  const bool trained = record.epochs > 0;
  if (n == 3) {
    return !trained ? "Patterns in the plane of x1 and x2"
           : narrow ? "Patterns and the line w\u00B7x = 0"
                    : "Patterns and the line w1\u00B7x1 + w2\u00B7x2 + w3 = 0";
  }
  if (n == 2) {
    return !trained ? "Patterns on the axis of x1"
           : narrow ? "Patterns and the threshold"
                    : "Patterns and the threshold of w1\u00B7x1 + w2";
  }
  // Tested before the grid, so that a set no weights separate is titled by its conflict even when
  // some epochs were trained to show it.
  if (record.ending == Ending::not_separable) {
    return "The patterns no weights separate";
  }
  if (grid && trained) {
    return "Input weights after the last epoch";
  }
  return "Weights after each epoch";
}

std::string proof_text(const PlotSet& plot_set, const TrainingRecord& record) {
  // A proof needs both a conflict and its multipliers. An empty text tells the caller that there
  // is none to show.
  if (record.ending != Ending::not_separable || record.multipliers.empty()) {
    return {};
  }
  // The trainers' line for standard error without its program's name and
  // its line end, with the picture's multiplication sign.
  constexpr std::string_view PREFIX = "training_plot: ";
  // The program name passed here must stay the same as the one in PREFIX; if they differ, the test
  // below finds no prefix and the name stays in the picture.
  std::string line =
      separability::proof_line("training_plot", record.conflict, plot_set.set.targets,
                               record.multipliers, plot_set.labels, " \u00D7 ");
  if (line.starts_with(PREFIX)) {
    line.erase(0, PREFIX.size());
  }
  // Removes every trailing line end, in whichever form: "a\r\n" and "a\n" both become "a".
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  return line;
}

// Any rule but delta takes the perceptron's word. mistakes_word() makes the same choice in lower
// case, so the two have to change together or the title and its legend would disagree.
std::string_view right_panel_title(Rule rule) {
  return rule == Rule::delta ? "Errors per epoch" : "Corrections per epoch";
}

std::string_view mistakes_word(Rule rule) {
  return rule == Rule::delta ? "errors" : "corrections";
}

// Returns the lines of the note one by one. The colon at the end of the first line leads to a
// reason on the second; without a known reason a single line without a colon is returned.
std::vector<std::string> not_started_note(const PlotSet& plot_set, const TrainingRecord& record) {
  if (record.ending == Ending::not_separable) {
    // The patterns are ringed where they are drawn: with one or two inputs.
    const int n = plot_set.set.n;
    return {"no epoch was run:", n == 2 || n == 3 ? "no weights separate the ringed patterns"
                                                  : "no weights separate the patterns at the left"};
  }
  if (record.ending == Ending::unreachable_target) {
    return {"no epoch was run:", join({"the unit can never give the target ",
                                       grouped(plot_set.set.target(record.unreachable))})};
  }
  return {"no epoch was run"};
}

// Names at most three patterns that share a place and counts the rest: five of them read "A (1), B
// (2), C (3) +2". An empty list gives an empty label.
std::string place_label(const PlotSet& plot_set, std::span<const int> ks) {
  std::string text;
  for (std::size_t i = 0; i < ks.size() && i < 3; ++i) {
    text += join({i > 0 ? ", " : "", pattern_name(plot_set, ks[i])});
  }
  if (ks.size() > 3) {
    text += join({" +", grouped(ks.size() - 3)});
  }
  return text;
}

// Passes the same precision to number_text() as threshold_legend() does, so that the label in the
// plot and the legend write the same number in the same way.
std::string threshold_label(double threshold) {
  return join({"threshold x1 = ", with_minus_sign(number_text(threshold, 2))});
}

std::string epoch_label(std::int64_t epoch) {
  return join({"epoch ", grouped(epoch)});
}

// Turns an index from 0 into a name from 1: index 0 is "w1", and the last index of three weights
// is "w3", the bias weight.
std::string weight_name(std::size_t i) {
  std::string name = "w";
  name += std::to_string(i + 1);
  return name;
}

std::string weight_count_label(std::size_t count) {
  return join({"\u00D7", grouped(count)});
}

// n counts the bias weight too, so there are n - 1 inputs; n must be at least 1, since the
// unsigned subtraction would wrap at 0. The second wording suits n from 4 on, where 5 weights give
// "4 inputs": two inputs or fewer would fit in a plane.
std::string inputs_note(std::size_t n) {
  if (n == 1) {
    return "no input: every pattern is the bias value alone";
  }
  return join({grouped(n - 1), " inputs: more than a plane can show"});
}

Legend plane_legend(const PlotSet& plot_set, const TrainingRecord& record,
                    const PlaneDrawn& drawn) {
  Legend legend;
  add_marker_lines(legend, plot_set, record);
  // Before the first epoch there is no trained line or shaded side to describe, so a run that was
  // refused gets only the lines about its patterns.
  if (record.epochs > 0) {
    add_plane_lines(legend, record, drawn);
  }
  add_ring_line(legend, record);
  if (drawn.shared) {
    legend.push_back({LegendLine::Symbol::none,
                      "\u00D7N: N patterns at the same inputs, every target among them drawn"});
  }
  add_clash_line(legend, plot_set, drawn.clash);
  if (drawn.hulls) {
    // "Their" refers to the patterns that no weights separate, which the ring line names, so this
    // line has to stay below that one.
    legend.push_back({drawn.hull_areas ? LegendLine::Symbol::hull_areas : LegendLine::Symbol::hulls,
                      "the hulls of their target-1 and target-0 patterns meet: no line can "
                      "part them"});
  }
  add_outside_view_line(legend, drawn.outside_view);
  add_left_out_line(legend, drawn.left_out);
  return legend;
}

Legend threshold_legend(const PlotSet& plot_set, const TrainingRecord& record,
                        const ThresholdDrawn& drawn) {
  Legend legend;
  add_marker_lines(legend, plot_set, record);
  if (record.epochs > 0) {
    legend.push_back(fires_line(drawn.fires_share));
    // The threshold is where w1·x1 + w2 = 0, so x1 = -w2 / w1: weights 2 and -3 put it at 1.5.
    // Three cases follow from this: it is drawn, it exists but lies too far away and is told as a
    // number, or w1 is 0 and there is none.
    if (drawn.threshold_shown) {
      legend.push_back({LegendLine::Symbol::boundary, join({final_line_text(record, "threshold"),
                                                            "; at it w\u00B7x = 0: output 0"})});
    } else {
      legend.push_back(
          {LegendLine::Symbol::none,
           drawn.threshold
               ? join({"the threshold x1 = ", with_minus_sign(number_text(*drawn.threshold, 2)),
                       " lies far outside"})
               : "w1 = 0: no threshold, the bias weight decides alone"});
    }
    if (drawn.on_line > 0) {
      legend.push_back(
          {LegendLine::Symbol::on_line, join({plural(drawn.on_line, "pattern", "patterns"),
                                              " exactly at the threshold: output 0"})});
    }
    if (drawn.path) {
      legend.push_back({LegendLine::Symbol::path,
                        record.history.width() == 1
                            ? "the threshold after each epoch, from the top down"
                            : join({"the threshold after every ", grouped(record.history.width()),
                                    " epochs, from the top down"})});
    }
    // With a single column the only threshold is the final one, which the lines above already
    // cover, so epochs outside the view or without a threshold are told only from two columns on.
    if (record.history.columns().size() > 1) {
      if (!drawn.path_outside.empty()) {
        legend.push_back({LegendLine::Symbol::none,
                          join({"the threshold after ", epoch_ranges_text(drawn.path_outside),
                                " lies outside the view"})});
      }
      if (!drawn.path_none.empty()) {
        legend.push_back(
            {LegendLine::Symbol::none,
             join({"after ", epoch_ranges_text(drawn.path_none), ", w1 = 0: no threshold"})});
      }
    }
  }
  add_ring_line(legend, record);
  if (drawn.shared) {
    legend.push_back(
        {LegendLine::Symbol::none, "patterns at the same input stand one above the other"});
  }
  add_clash_line(legend, plot_set, drawn.clash);
  if (drawn.spans) {
    legend.push_back({LegendLine::Symbol::spans,
                      "the spans of their target-1 and target-0 inputs meet: no threshold "
                      "can part them"});
  }
  add_outside_view_line(legend, drawn.outside_view);
  add_left_out_line(legend, drawn.left_out);
  return legend;
}

// Explains either each weight by itself or, when they are not told apart, the input weights in
// groups by the sign of their last value. There must be at least one style, as the bias weight is
// read at n - 1, and `last` must hold a value for each input weight.
Legend weights_legend(std::span<const WeightStyle> styles, bool distinct, bool counted,
                      std::span<const double> last) {
  Legend legend;
  const std::size_t n = styles.size();
  if (distinct) {
    for (std::size_t i = 0; i < n; ++i) {
      legend.push_back({LegendLine::Symbol::weight,
                        i + 1 == n
                            ? join({weight_name(i), ", the bias weight"})
                            : join({weight_name(i), ", weight of input ", std::to_string(i + 1)}),
                        styles[i].colour, styles[i].dash});
    }
  } else {
    // The input weights by where they end, each kind that is drawn.
    struct Kind {
      std::string_view colour;
      std::string_view where;
      std::int64_t count = 0;
    };
    Kind kinds[] = {{TARGET_1, "above 0"}, {TARGET_0, "below 0"}, {OTHER_TARGET, "at 0"}};
    // Stops before the last index, which is the bias weight and gets a line of its own below. With
    // n = 1 nothing is counted.
    for (std::size_t i = 0; i + 1 < n; ++i) {
      // The index follows the order of `kinds`: above, below, at 0. Input weights ending at 0.5,
      // -1, 0 and 2 give the counts 2, 1 and 1. Values are compared with 0 exactly, so a tiny
      // weight still counts as above or below.
      ++kinds[last[i] > 0 ? 0 : last[i] < 0 ? 1 : 2].count;
    }
    for (const Kind& kind : kinds) {
      if (kind.count > 0) {
        legend.push_back(
            {LegendLine::Symbol::weight,
             join({plural(kind.count, "input weight", "input weights"), " ending ", kind.where}),
             std::string(kind.colour), ""});
      }
    }
    legend.push_back({LegendLine::Symbol::weight, join({weight_name(n - 1), ", the bias weight"}),
                      styles[n - 1].colour, ""});
    if (counted) {
      legend.push_back(
          {LegendLine::Symbol::none, "\u00D7N at the right: how many input weights end there"});
    }
  }
  legend.push_back({LegendLine::Symbol::none, inputs_note(n)});
  return legend;
}

// `width` is the number of epochs in one column. The wording has three forms: a logarithmic axis
// of epochs, one bar per epoch, and columns that sum up several epochs by their most, fewest and
// mean.
Legend mistakes_legend(const TrainingRecord& record, std::int64_t width, bool log_epochs) {
  Legend legend;
  const std::string_view word = mistakes_word(record.rule);
  if (log_epochs) {
    legend.push_back({LegendLine::Symbol::fewest_bars,
                      join({"from the fewest to the most ", word, " of one epoch"})});
    // On the logarithmic axis the line changes its meaning along the way: single epochs at first,
    // then means over `width` epochs. With a width of 1 there are no means, so the text leaves
    // them out.
    legend.push_back(
        {LegendLine::Symbol::mean_line,
         width == 1 ? join({"the ", word, " in each epoch"})
                    : join({"the ", word, " in each of the first ",
                            grouped(static_cast<std::int64_t>(EpochColumns::EARLY_EPOCHS)),
                            " epochs, then their mean per epoch of every ", grouped(width)})});
  } else if (width == 1) {
    legend.push_back({LegendLine::Symbol::bars, join({"the ", word, " in each epoch"})});
  } else {
    legend.push_back(
        {LegendLine::Symbol::bars, join({"a column: ", grouped(width), " epochs, up to the most ",
                                         word, " of one of them"})});
    legend.push_back({LegendLine::Symbol::fewest_bars, join({"up to the fewest ", word})});
    legend.push_back(
        {LegendLine::Symbol::mean_line, join({"the mean ", word, " per epoch of each column"})});
  }
  if (record.departure) {
    legend.push_back(
        {LegendLine::Symbol::wrap,
         join({"the 16-bit sums first wrapped in epoch ", grouped(record.departure->epoch),
               ": from there on, not the perceptron rule's own run"})});
  }
  // A start of 0 stands for no known repetition. A period of 1 is worded apart, as "every 1 epoch"
  // would read badly.
  if (record.repeat_start > 0) {
    legend.push_back(
        {LegendLine::Symbol::repeat_band,
         join({"from epoch ", grouped(record.repeat_start), " on the weights repeat ",
               record.period == 1 ? std::string("after every epoch")
                                  : join({"every ", plural(record.period, "epoch", "epochs")}),
               ", for ever"})});
  }
  if (record.ending == Ending::repeating) {
    legend.push_back({LegendLine::Symbol::repeat_band,
                      record.period == 1
                          ? "the last epoch ends with the weights it started with"
                          : join({"the last ", grouped(record.period),
                                  " epochs end with the weights they started with"})});
  }
  return legend;
}

}  // namespace trainers::plot

namespace trainers::plot {

// Numbered like weight_name(), so the same index gives the matching pair: 0 is x1 and w1.
std::string weight_input_name(std::size_t i) {
  return join({"x", std::to_string(i + 1)});
}

Legend conflict_table_legend(const PlotSet& plot_set, const TrainingRecord& record, bool proof,
                             const std::optional<PlaneOfConflict>& plane) {
  Legend legend;
  // Both targets are listed without a test, because a conflict needs both: a bias weight of 1
  // alone gives output 1 to all patterns, and weights of 0 give output 0 to all.
  legend.push_back({LegendLine::Symbol::target_1, "target 1"});
  legend.push_back({LegendLine::Symbol::target_0, "target 0"});
  legend.push_back({LegendLine::Symbol::none,
                    join({"no weights give output 1 to the target-1 patterns of these ",
                          grouped(record.conflict.size()), " and output 0 to the target-0 ones"})});
  // Equal sums prove the conflict, as the same weights would have to give a positive total on one
  // side and none on the other. For exclusive or, with every pattern taken once, (0,1) and (1,0)
  // sum to (1, 1, 2) and so do (0,0) and (1,1); the last figure counts the patterns.
  if (proof) {
    legend.push_back({LegendLine::Symbol::none,
                      "times: the sum of times \u00D7 (inputs, 1) over the target-1 patterns "
                      "equals that over the target-0 ones, the identity above"});
  }
  if (plane) {
    legend.push_back(
        {plane->hull_areas ? LegendLine::Symbol::hull_areas : LegendLine::Symbol::hulls,
         plane->line ? "on their line, the spans of their target-1 and target-0 patterns meet: "
                       "no point can part them"
                     : "in their plane, the hulls of their target-1 and target-0 patterns meet: "
                       "no line can part them"});
  }
  // Beside the conflict's own plane or line, the note says what is drawn
  // instead of the whole set, which no plane shows.
  const std::size_t n = static_cast<std::size_t>(plot_set.set.n);
  legend.push_back(
      {LegendLine::Symbol::none, plane ? join({grouped(n - 1), " inputs: only the conflict's own ",
                                               plane->line ? "line" : "plane", " is drawn"})
                                       : inputs_note(n)});
  return legend;
}

// Cells run along the rows: in a grid 3 wide, w4 starts the second row.
Legend grid_legend(const PlotSet& plot_set, const TrainingRecord& record, int width, int height) {
  Legend legend;
  legend.push_back({LegendLine::Symbol::none,
                    join({"a cell per input, w1 at the top left, row by row: ", grouped(width),
                          " \u00D7 ", grouped(height)})});
  legend.push_back({LegendLine::Symbol::grid_positive, "a weight above 0: the input pushes to 1"});
  legend.push_back({LegendLine::Symbol::grid_negative, "a weight below 0: the input pushes to 0"});
  legend.push_back({LegendLine::Symbol::none, "white: weight 0, the input does not count"});
  // The bias weight belongs to no input and so has no cell; its value is told in words instead.
  // The weights must not be empty, since the last one is read here.
  legend.push_back({LegendLine::Symbol::none,
                    join({weight_name(record.weights.size() - 1), ", the bias weight: ",
                          with_minus_sign(weight_text(record.weights.back()))})});
  legend.push_back(
      {LegendLine::Symbol::none, inputs_note(static_cast<std::size_t>(plot_set.set.n))});
  return legend;
}

// Written like weight_count_label(), but it counts patterns at one place; plane_legend() explains
// this form as "×N", so the sign has to match there.
std::string place_count_label(std::size_t count) {
  return join({"\u00D7", grouped(count)});
}

}  // namespace trainers::plot
