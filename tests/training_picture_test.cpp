// The picture's layout on small sets drawn in memory: what each kind of run
// gets drawn and told, and where labels, bars and marks may not go.
// clang-format off
#include "plot/training_picture.h"
// Before the standard headers, one of which defines CHAR_WIDTH as a macro.
#include "plot/picture_parts.h"
// clang-format on

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "plot/chart_geometry.h"
#include "plot/epoch_columns.h"
#include "plot/grid_panel.h"
#include "plot/picture_text.h"
#include "plot/plot_training.h"
#include "tests/test_sets.h"
#include "tests/test_support.h"

namespace trainers {

namespace {

using plot::PictureChoices;
using plot::PlotSet;
using plot::Rule;
using plot::TrainingRecord;
using testing_support::TempDir;

PlotSet plot_set_of_text(const std::string& text, Rule rule) {
  TempDir dir;
  testing_support::write_file(dir.file("t.txt"), text);
  return plot::read_plot_set(dir.file("t.txt"), rule);
}

struct Drawn {
  TrainingRecord record;
  std::string svg;
};

Drawn draw(const std::string& text, Rule rule = Rule::perceptron,
           const PictureChoices& choices = {}, const plot::TrainingStops& stops = {}) {
  const PlotSet set = plot_set_of_text(text, rule);
  Drawn drawn;
  drawn.record = plot::train_for_plot(set, rule, {}, {}, {}, stops);
  drawn.svg = plot::training_picture("sets/own/t.txt", set, drawn.record, choices);
  return drawn;
}

const std::string AND = "A 0 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n";
const std::string NOT = "A 0 1\r\nB 1 0\r\n";
const std::string PARITY3 =
    "a 0 0 0 0\r\nb 0 0 1 1\r\nc 0 1 0 1\r\nd 0 1 1 0\r\n"
    "e 1 0 0 1\r\nf 1 0 1 0\r\ng 1 1 0 0\r\nh 1 1 1 1\r\n";
// Patterns 2 and 4 at the same inputs with targets 0 and 1, and a third
// pattern there too.
const std::string CLASH = "P1 0 0 1\r\nP2 1 -8 0\r\nP3 2 1 1\r\nd 1 -8 1\r\ne 1 -8 0\r\n";
// About 950 epochs of two corrections each.
const std::string SLOW = "A 21 1 1\r\nB 22 1 0\r\nC 0 0 0\r\n";
// The 16-bit sums wrap in epoch 84.
const std::string WRAPS = "A 300 1 1\r\nB 301 1 0\r\nC 0 0 0\r\n";

// Every text of the picture, one after the other with a space between:
// a legend line broken in two reads as one.
std::string all_text(const std::string& svg) {
  std::string text;
  bool in_tag = false;
  for (const char c : svg) {
    if (c == '<' || c == '>') {
      in_tag = c == '<';
      if (!text.empty() && text.back() != ' ') {
        text += ' ';
      }
    } else if (!in_tag && c != '\n') {
      if (c != ' ' || (!text.empty() && text.back() != ' ')) {
        text += c;
      }
    }
  }
  return text;
}

bool has_text(const std::string& svg, const std::string& wanted) {
  return all_text(svg).find(wanted) != std::string::npos;
}

// A table of cases: each kind of run, what its picture must draw (an
// element's id or a text) and must not.
TEST(TrainingPicture, DrawsWhatEachRunNeeds) {
  struct Row {
    std::string name;
    std::string text;
    Rule rule = Rule::perceptron;
    PictureChoices choices = {};
    std::optional<std::int64_t> max_epochs = std::nullopt;
    std::vector<std::string> ids = {};        // elements drawn
    std::vector<std::string> texts = {};      // texts drawn
    std::vector<std::string> not_texts = {};  // texts not drawn
  };
  const Row rows[] = {
      // A pattern ends exactly on the final line: marked, and the line
      // drawn with its edge on the side of output 0.
      {.name = "and",
       .text = AND,
       .ids = {"zero-side", "final-line", "fires"},
       .texts = {"t.txt \u00B7 perceptron rule", "1 pattern exactly on the line: output 0",
                 "; on it w\u00B7x = 0: output 0", "(numbered;",
                 "corrected in epoch E moved it there)"},
       .not_texts = {"sets/own"}},
      {.name = "not, one input",
       .text = NOT,
       .ids = {"zero-side", "threshold"},
       .texts = {"1 pattern exactly at the threshold: output 0", "epoch (path, down)"}},
      {.name = "not by the delta rule: the total of errors",
       .text = NOT,
       .rule = Rule::delta,
       .texts = {"ended after 3 epochs, 3 errors"}},
      // More than two inputs, not separable: the conflict's table, its
      // proof and, as it lies in the plane x1 = 0, its picture there.
      {.name = "parity of three",
       .text = PARITY3,
       .ids = {"conflict-table", "conflict-plane"},
       .texts = {"The patterns no weights separate", "The conflict in its plane, x1 = 0",
                 "proof: pattern 2 &quot;b&quot; + pattern 3 &quot;c&quot; = pattern 1 "
                 "&quot;a&quot; + pattern 4 "
                 "&quot;d&quot; (target 1 on the left, 0 on the",
                 "times", "0 1 1"},
       .not_texts = {"Weights after each epoch"}},
      // Conflicts of more inputs that lie flat, drawn there beside the
      // table: an XOR square in a plane that x1 and x2 chart, 2·A = B + C
      // on a line.
      {.name = "square in four inputs",
       .text = "P 1 2 3 0 1\r\nQ 3 1 2 5 1\r\nR 2 2 2 1 0\r\nS 2 1 3 4 0\r\nT 9 9 9 9 1\r\n",
       .ids = {"conflict-table", "conflict-plane"},
       .texts = {"The conflict in its plane, over x1 and x2",
                 "in their plane, the hulls of their target-1 and target-0 patterns meet"},
       .not_texts = {"no epoch was run:", "Corrections per epoch"}},
      {.name = "on a line",
       .text = "A 1 1 1 0\r\nB 0 0 0 1\r\nC 2 2 2 1\r\nD 5 0 1 1\r\n",
       .ids = {"conflict-plane"},
       .texts = {"The conflict on its line, over x1",
                 "proof: pattern 2 &quot;B&quot; + pattern 3 &quot;C&quot; = 2 \u00D7 pattern 1 "
                 "&quot;A&quot;",
                 "on their line, the spans of their target-1 and target-0 patterns meet"},
       .not_texts = {"no epoch was run:"}},
      // Not flat: four points in general position of three inputs.
      {.name = "not flat",
       .text = "A 0 0 0 1\r\nB 1 0 0 1\r\nC 0 1 0 1\r\nD 0 0 1 1\r\nE 1 1 1 0\r\n"
               "F 0 0 0 0\r\n",
       .ids = {"conflict-table"},
       .texts = {"no epoch was run:"},
       .not_texts = {"The conflict in its plane", "The conflict on its line"}},
      // A refused plane promises no line.
      {.name = "xor",
       .text = "A 0 0 0\r\nB 0 1 1\r\nC 1 0 1\r\nD 1 1 0\r\n",
       .ids = {"conflict-hulls"},
       .texts = {"Patterns in the plane of x1 and x2",
                 "proof: pattern 2 &quot;B&quot; + pattern 3 &quot;C&quot; = pattern 1 "
                 "&quot;A&quot; + pattern 4 "
                 "&quot;D&quot; (target 1 on the left, 0 on the"},
       .not_texts = {"the line w1"}},
      // A multiplier in the proof, with the picture's multiplication sign.
      {.name = "twice the middle",
       .text = "A 0 0 0\r\nB 2 2 0\r\nC 1 1 1\r\n",
       .texts = {"proof: 2 \u00D7 pattern 3 &quot;C&quot; = pattern 1 &quot;A&quot; + pattern 2 "
                 "&quot;B&quot;"},
       .not_texts = {"2 times"}},
      // Patterns at the same place: counted, each target drawn.
      {.name = "clash",
       .text = CLASH,
       .texts = {"\u00D73: P2 (2), d (4), e (5)",
                 "P2 (2) and d (4): the same inputs, targets 0 and 1, which no weights can part",
                 "\u00D7N: N patterns at the same inputs, every target among them drawn"}},
      {.name = "clash on one input",
       .text = "A 3 1\r\nB 1 0\r\nC 3 0\r\n",
       .texts = {"A (1) and C (3): the same inputs, targets 0 and 1",
                 "patterns at the same input stand one above the other"}},
      // Many input weights: each coloured by where it ends.
      {.name = "letters",
       .text = "T 1 1 1 0 1 0 0 1 0 1\r\nL 1 0 0 1 0 0 1 1 1 0\r\nI 0 1 0 0 1 0 0 1 0 0\r\n",
       .texts = {"input weights ending above 0", "input weights ending below 0",
                 "input weights ending at 0"}},
      // Bars of under 2 px become summarised columns.
      {.name = "slow",
       .text = SLOW,
       .texts = {"a column: 6 epochs, up to the most corrections of one of them",
                 "the lines after 60 of the ",
                 "earlier epochs with a line of their own, spread evenly, coloured from epoch ",
                 "the mean corrections per epoch of each column"},
       .not_texts = {"the corrections in each epoch"}},
      {.name = "wraps",
       .text = WRAPS,
       .ids = {"wrap", "wrap-epoch"},
       .texts = {"16-bit wrap", "the 16-bit sums first wrapped in epoch 84"}},
      {.name = "stopped",
       .text = SLOW,
       .max_epochs = 40,
       .texts = {"stopped after 40 epochs as --max-epochs asked, before training ended: 80 "
                 "corrections so far",
                 "the corrections in each epoch"},
       .not_texts = {"so training would never end"}},
  };
  for (const Row& row : rows) {
    const Drawn drawn = draw(row.text, row.rule, row.choices, {.max_epochs = row.max_epochs});
    for (const std::string& id : row.ids) {
      EXPECT_NE(drawn.svg.find("id=\"" + id + "\""), std::string::npos) << row.name << ": " << id;
    }
    for (const std::string& text : row.texts) {
      EXPECT_TRUE(has_text(drawn.svg, text)) << row.name << ": " << text;
    }
    for (const std::string& text : row.not_texts) {
      EXPECT_FALSE(has_text(drawn.svg, text)) << row.name << ": " << text;
    }
  }
}

// Patterns of both targets at one place get both markers, side by side.
TEST(TrainingPicture, ShowsEveryTargetAtAPlace) {
  const Drawn drawn = draw(CLASH);
  const std::size_t patterns = drawn.svg.find("<g id=\"patterns\">");
  ASSERT_NE(patterns, std::string::npos);
  const std::string group = drawn.svg.substr(patterns, drawn.svg.find("</g>", patterns) - patterns);
  // Four places: three with one target 1 circle, the shared one with a
  // circle and a square.
  std::size_t circles = 0;
  std::size_t squares = 0;
  for (std::size_t at = group.find("<circle"); at != std::string::npos;
       at = group.find("<circle", at + 1)) {
    circles += group.find("fill=\"#0072B2\"", at) < group.find('>', at) ? 1 : 0;
  }
  for (std::size_t at = group.find("<rect"); at != std::string::npos;
       at = group.find("<rect", at + 1)) {
    ++squares;
  }
  EXPECT_EQ(circles, 3u);
  EXPECT_EQ(squares, 1u);
}

// Every bar of the chart is at least 2 pixels wide, however many epochs.
TEST(TrainingPicture, BarsAreNeverThinnerThanTwoPixels) {
  // A set whose epochs vary in their fewest corrections, so that the light
  // columns are many.
  std::mt19937 random(3);
  const std::string varied = testing_support::training_text(
      testing_support::random_patterns(random, 60, 255, 100, testing_support::Targets::separable));
  const std::pair<std::string, std::optional<std::int64_t>> runs[] = {
      {SLOW, std::nullopt}, {SLOW, 150}, {SLOW, 400}, {WRAPS, std::nullopt}, {varied, 3000}};
  for (const auto& [text, max_epochs] : runs) {
    const Drawn drawn = draw(text, Rule::perceptron, {}, {.max_epochs = max_epochs});
    const std::size_t chart = drawn.svg.find("<g id=\"mistakes\"");
    ASSERT_NE(chart, std::string::npos);
    const std::string group = drawn.svg.substr(chart, drawn.svg.find("</g>", chart) - chart);
    const std::regex width("width=\"([0-9.]+)\"");
    int bars = 0;
    for (auto it = std::sregex_iterator(group.begin(), group.end(), width);
         it != std::sregex_iterator(); ++it) {
      EXPECT_GE(std::stod((*it)[1]), 2.0) << drawn.record.epochs << " epochs";
      ++bars;
    }
    EXPECT_GT(bars, 0);
    // The light columns of the fewest mistakes tile the chart: each starts
    // where the one before ends, as written, or a white line shows.
    const std::size_t fewest = drawn.svg.find("<g id=\"fewest\"");
    if (fewest != std::string::npos) {
      const std::string light = drawn.svg.substr(fewest, drawn.svg.find("</g>", fewest) - fewest);
      const std::regex column("<rect x=\"([0-9.]+)\" y=\"[0-9.]+\" width=\"([0-9.]+)\"");
      std::optional<double> end;
      int columns = 0;
      for (auto it = std::sregex_iterator(light.begin(), light.end(), column);
           it != std::sregex_iterator(); ++it) {
        const double x = std::stod((*it)[1]);
        if (end) {
          EXPECT_NEAR(x, *end, 1e-9) << drawn.record.epochs << " epochs";
        }
        end = x + std::stod((*it)[2]);
        ++columns;
      }
      if (text == varied) {
        EXPECT_GT(columns, 10);
      }
    }
  }
}

// No label crosses or touches the final line.
TEST(TrainingPicture, KeepsLabelsOffTheFinalLine) {
  // Four patterns at one place beside the line, and crowded ones.
  const std::string sets[] = {
      AND,
      "a 0 0 0\r\nb 0 0 0\r\nc 0 0 0\r\nd 0 0 0\r\nP2 2 2 1\r\nP3 1 2 1\r\n",
      "A 0 0 0\r\nB 0 1 0\r\nC 1 0 1\r\nD 1 1 1\r\nE 2 1 1\r\nF 1 2 1\r\nG 0 2 0\r\n",
  };
  const std::regex line(
      "<line id=\"final-line\" x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" "
      "y2=\"([-0-9.]+)\"");
  const std::regex label("<text x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" text-anchor=\"(\\w+)\">([^<]*)<");
  for (const std::string& text : sets) {
    const Drawn drawn = draw(text);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(drawn.svg, found, line)) << text;
    const plot::Point p{std::stod(found[1]), std::stod(found[2])};
    const plot::Point q{std::stod(found[3]), std::stod(found[4])};
    const std::size_t labels = drawn.svg.find("<g id=\"labels\"");
    ASSERT_NE(labels, std::string::npos);
    const std::string group = drawn.svg.substr(labels, drawn.svg.find("</g>", labels) - labels);
    int seen = 0;
    for (auto it = std::sregex_iterator(group.begin(), group.end(), label);
         it != std::sregex_iterator(); ++it) {
      const plot::Box box = plot::text_box((*it)[4].str(), std::stod((*it)[1]), std::stod((*it)[2]),
                                           (*it)[3].str(), plot::SMALL_SIZE);
      EXPECT_FALSE(plot::segment_crosses(p, q, box)) << (*it)[4];
      ++seen;
    }
    EXPECT_GT(seen, 0) << text;
  }
}

// The legend explains a count of weights only when one is drawn.
TEST(WeightsLegend, ExplainsTheCountOnlyWhenDrawn) {
  const std::vector<plot::WeightStyle> styles(12, plot::WeightStyle{"#000000", ""});
  for (const bool counted : {false, true}) {
    bool told = false;
    const std::vector<double> last(12, 1.0);
    for (const plot::LegendLine& line : plot::weights_legend(styles, false, counted, last)) {
      told = told || line.text.starts_with("\u00D7N");
    }
    EXPECT_EQ(told, counted);
  }
}

// --grid: a cell per input in its weight's colour, white for 0.
TEST(GridPanel, DrawsACellPerInputOnADivergingScale) {
  EXPECT_EQ(plot::diverging_colour(0, 3), "#FFFFFF");
  EXPECT_EQ(plot::diverging_colour(3, 3), "#0072B2");
  EXPECT_EQ(plot::diverging_colour(-3, 3), "#D55E00");
  EXPECT_EQ(plot::diverging_colour(-6, 3), "#D55E00");
  const std::string text = "A 1 0 0 1 1 0 1\r\nB 0 1 1 0 0 1 0\r\n";  // 3 x 2
  const Drawn drawn = draw(text, Rule::perceptron, {.grid = plot::GridShape{3, 2}});
  const std::size_t grid = drawn.svg.find("<g id=\"weight-grid\"");
  ASSERT_NE(grid, std::string::npos);
  const std::string group = drawn.svg.substr(grid, drawn.svg.find("</g>", grid) - grid);
  std::vector<std::string> fills;
  const std::regex fill("fill=\"(#[0-9A-F]{6})\"");
  for (auto it = std::sregex_iterator(group.begin(), group.end(), fill);
       it != std::sregex_iterator(); ++it) {
    fills.push_back((*it)[1]);
  }
  ASSERT_EQ(fills.size(), 6u);
  // The weights in order, w1 at the top left.
  for (std::size_t i = 0; i < 6; ++i) {
    const double w = drawn.record.weights[i];
    EXPECT_EQ(fills[i], w == 0 ? "#FFFFFF" : w > 0 ? "#0072B2" : "#D55E00") << i;
  }
  EXPECT_TRUE(has_text(drawn.svg, "Input weights after the last epoch"));
}

TEST(EpochColumns, MergeIntoWiderColumns) {
  plot::EpochColumns history;
  const std::int64_t mistakes[] = {3, 1, 2, 0, 5, 4, 1};
  for (std::int64_t epoch = 1; epoch <= 7; ++epoch) {
    const double w = static_cast<double>(epoch);
    history.add(epoch, mistakes[epoch - 1], std::span(&w, 1));
  }
  const std::vector<plot::EpochColumn> merged = plot::merged_columns(history.columns(), 3);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].first, 1);
  EXPECT_EQ(merged[0].last, 3);
  EXPECT_EQ(merged[0].fewest, 1);
  EXPECT_EQ(merged[0].most, 3);
  EXPECT_EQ(merged[0].weights, std::vector<double>{3});
  EXPECT_EQ(merged[1].fewest, 0);
  EXPECT_EQ(merged[1].most, 5);
  EXPECT_EQ(merged[2].first, 7);
  EXPECT_EQ(merged[2].last, 7);
  EXPECT_EQ(merged[2].weights, std::vector<double>{7});
}

}  // namespace

// Many input weights that end apart: their names would make a column
// longer than the panel, running up into the title; only the bias weight's
// name is written then, beside the panel.
TEST(WeightsPanel, NamesOnlyWhatFitsBesideIt) {
  std::string text = "A";
  for (int i = 1; i <= 40; ++i) {
    text += ' ';
    text += std::to_string(i);
  }
  text += " 1\r\n";
  const Drawn drawn = draw(text);
  const std::size_t names = drawn.svg.find("<g id=\"weight-names\"");
  ASSERT_NE(names, std::string::npos);
  const std::string group = drawn.svg.substr(names, drawn.svg.find("</g>", names) - names);
  const std::regex name("<text x=\"[-0-9.]+\" y=\"([-0-9.]+)\">([^<]*)<");
  const std::regex title("<text x=\"[-0-9.]+\" y=\"([-0-9.]+)\"[^>]*>Weights after each epoch<");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(drawn.svg, found, title));
  const double title_y = std::stod(found[1]);
  std::vector<std::string> named;
  for (auto it = std::sregex_iterator(group.begin(), group.end(), name);
       it != std::sregex_iterator(); ++it) {
    EXPECT_GT(std::stod((*it)[1]), title_y) << (*it)[2];
    named.push_back((*it)[2]);
  }
  EXPECT_EQ(named, std::vector<std::string>{"w41"});
}

}  // namespace trainers
