// Layout rows: whole runs of training_plot whose pictures are checked
// against what the trace of the same run says, so that nothing that
// happened in training is dropped or misnamed in the picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/end_to_end.h"
#include "tests/test_sets.h"

namespace trainers {

namespace {

using namespace end_to_end;

const std::filesystem::path PICTURES_PATH = PICTURES_DIR;

// One epoch's line of a trace.
struct TraceEpoch {
  std::int64_t epoch = 0;
  std::int64_t errors = 0;
  std::vector<double> w;
};

// A trace read back: its epochs and its comment lines.
struct Trace {
  std::vector<TraceEpoch> epochs;
  std::vector<std::string> comments;
};

Trace read_trace(const std::string& text) {
  Trace trace;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    if (line.starts_with("# ")) {
      trace.comments.push_back(line.substr(2));
      continue;
    }
    std::istringstream fields(line);
    std::string field;
    TraceEpoch epoch;
    std::getline(fields, field, ',');
    epoch.epoch = std::stoll(field);
    std::getline(fields, field, ',');
    epoch.errors = std::stoll(field);
    while (std::getline(fields, field, ',')) {
      epoch.w.push_back(std::stod(field));
    }
    trace.epochs.push_back(epoch);
  }
  return trace;
}

// The element `<g id="id" ...>` with everything inside it, or "".
std::string group(const std::string& svg, const std::string& id) {
  const std::size_t start = svg.find("<g id=\"" + id + "\"");
  if (start == std::string::npos) {
    return "";
  }
  int depth = 0;
  for (std::size_t at = start; at < svg.size(); ++at) {
    if (svg.compare(at, 3, "<g ") == 0 || svg.compare(at, 3, "<g>") == 0) {
      ++depth;
    } else if (svg.compare(at, 4, "</g>") == 0 && --depth == 0) {
      return svg.substr(start, at + 4 - start);
    }
  }
  return "";
}

// A <text> element as drawn.
struct Text {
  double x = 0;
  double y = 0;
  std::string anchor = "start";
  std::string text;
};

double attribute(const std::string& attributes, const std::string& name) {
  const std::regex pattern(" " + name + "=\"([-0-9.]+)\"");
  std::smatch found;
  return std::regex_search(attributes, found, pattern) ? std::stod(found[1]) : 0;
}

std::vector<Text> texts(const std::string& fragment) {
  std::vector<Text> found;
  const std::regex element("<text([^>]*)>([^<]*)</text>");
  const std::regex anchor(" text-anchor=\"(\\w+)\"");
  for (auto it = std::sregex_iterator(fragment.begin(), fragment.end(), element);
       it != std::sregex_iterator(); ++it) {
    const std::string attributes = (*it)[1];
    Text text{attribute(attributes, "x"), attribute(attributes, "y"), "start", (*it)[2]};
    std::smatch a;
    if (std::regex_search(attributes, a, anchor)) {
      text.anchor = a[1];
    }
    found.push_back(text);
  }
  return found;
}

// A number as the pictures write it: at most two decimals, no trailing
// zeros.
std::string plot_number(double value) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(2);
  text << value;
  std::string digits = text.str();
  while (digits.find('.') != std::string::npos && (digits.back() == '0' || digits.back() == '.')) {
    const bool point = digits.back() == '.';
    digits.pop_back();
    if (point) {
      break;
    }
  }
  return digits == "-0" ? "0" : digits;
}

// Where a text runs from left to right, by an estimate of its width that
// is low for the fonts the pictures name (half the size a character), so
// that texts it finds overlapping do overlap.
std::pair<double, double> text_extent(const Text& text, double size) {
  std::size_t characters = 0;
  for (const char c : text.text) {
    characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }
  const double width = static_cast<double>(characters) * size * 0.5;
  const double left = text.anchor == "end"      ? text.x - width
                      : text.anchor == "middle" ? text.x - width / 2
                                                : text.x;
  return {left, left + width};
}

// Every text of a fragment, one after the other with a space between: a
// legend line broken in two reads as one.
std::string all_text(const std::string& fragment) {
  std::string joined;
  for (const Text& text : texts(fragment)) {
    joined += text.text;
    joined += ' ';
  }
  return joined;
}

// The points of every polyline of a fragment, in order.
std::vector<std::vector<std::pair<double, double>>> polylines(const std::string& fragment) {
  std::vector<std::vector<std::pair<double, double>>> lines;
  const std::regex element("<polyline[^>]* points=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(fragment.begin(), fragment.end(), element);
       it != std::sregex_iterator(); ++it) {
    std::istringstream points((*it)[1].str());
    std::string point;
    lines.emplace_back();
    while (points >> point) {
      const std::size_t comma = point.find(',');
      lines.back().emplace_back(std::stod(point.substr(0, comma)),
                                std::stod(point.substr(comma + 1)));
    }
  }
  return lines;
}

// The plot area of a panel: its first framed rectangle.
struct FrameBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

FrameBox frame_of(const std::string& panel) {
  const std::regex frame(
      "<rect x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([-0-9.]+)\" height=\"([-0-9.]+)\" "
      "fill=\"none\"");
  std::smatch found;
  if (!std::regex_search(panel, found, frame)) {
    return {};
  }
  return {std::stod(found[1]), std::stod(found[2]), std::stod(found[3]), std::stod(found[4])};
}

// Epochs as the legend lists them: "epochs 1–379, 381–400 and 402–421".
std::string epoch_ranges(const std::vector<std::int64_t>& epochs) {
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  for (const std::int64_t e : epochs) {
    if (!ranges.empty() && ranges.back().second + 1 == e) {
      ranges.back().second = e;
    } else {
      ranges.emplace_back(e, e);
    }
  }
  std::string text = epochs.size() == 1 ? "epoch " : "epochs ";
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (i > 0) {
      text += i + 1 == ranges.size() ? " and " : ", ";
    }
    text += std::to_string(ranges[i].first);
    if (ranges[i].second != ranges[i].first) {
      text += "\u2013" + std::to_string(ranges[i].second);
    }
  }
  return text;
}

// The name of weight i (from 0): "w1".
std::string weight_name(std::size_t i) {
  std::string name = "w";
  name += std::to_string(i + 1);
  return name;
}

// A whole number grouped by three with thin spaces from 10000 on.
std::string grouped(std::int64_t number) {
  const std::string digits = std::to_string(number);
  if (digits.size() < 5) {
    return digits;
  }
  std::string shown;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      shown += "\u2009";
    }
    shown += digits[i];
  }
  return shown;
}

// A run drawn and traced with the same `options`, the picture with its own
// `picture_options` too.
struct Drawn {
  Trace trace;
  std::string svg;
  RunResult picture;
};

Drawn draw_and_trace(const std::string& name, const std::string& text,
                     const std::vector<std::string>& options,
                     const std::vector<std::string>& picture_options) {
  TempDir dir;
  testing_support::write_file(dir.file(name + ".txt"), text);
  auto run = [&](std::vector<std::string> arguments) {
    RunOptions run_options;
    run_options.arguments = options;
    run_options.arguments.insert(run_options.arguments.end(), arguments.begin(), arguments.end());
    return testing_support::run_program(TRAINING_PLOT, dir.path(), run_options);
  };
  Drawn drawn;
  drawn.trace = read_trace(run({"--trace", name + ".txt"}).out);
  std::vector<std::string> picture = picture_options;
  picture.push_back(name + ".txt");
  drawn.picture = run(picture);
  drawn.svg = read_file(dir.file(name + ".svg"));
  return drawn;
}

// One input: the threshold -w2 / w1 after each epoch of the trace, drawn as
// a path wherever it lies within two spans of the patterns (as the final
// threshold is); the path's first and last points named with their own
// epochs, and the epochs beyond told in the legend.
void check_threshold_path(const Drawn& drawn, double lo, double hi) {
  const double span = std::max(hi - lo, 1.0);
  std::vector<std::int64_t> inside;
  std::vector<std::int64_t> outside;
  for (const TraceEpoch& e : drawn.trace.epochs) {
    const double t = -e.w[1] / e.w[0];
    (e.w[0] != 0 && t >= lo - 2 * span && t <= hi + 2 * span ? inside : outside).push_back(e.epoch);
  }
  ASSERT_GE(inside.size(), 2u);
  // Every point of the path once: on a line, as a dot, or both.
  const std::string path = group(drawn.svg, "threshold-path");
  std::set<std::pair<double, double>> points;
  for (const auto& line : polylines(path)) {
    points.insert(line.begin(), line.end());
  }
  const std::regex dot("<circle cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\"");
  for (auto it = std::sregex_iterator(path.begin(), path.end(), dot); it != std::sregex_iterator();
       ++it) {
    points.emplace(std::stod((*it)[1]), std::stod((*it)[2]));
  }
  EXPECT_EQ(points.size(), inside.size());
  const std::vector<Text> labels = texts(group(drawn.svg, "epoch-labels"));
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, "epoch " + std::to_string(inside.front()));
  EXPECT_EQ(labels[1].text, "epoch " + std::to_string(inside.back()));
  const std::string legend = all_text(group(drawn.svg, "legend"));
  if (outside.empty()) {
    EXPECT_EQ(legend.find("outside the view"), std::string::npos) << legend;
  } else {
    EXPECT_NE(
        legend.find("the threshold after " + epoch_ranges(outside) + " lies outside the view"),
        std::string::npos)
        << legend;
  }
}

// Many input weights: each name stands beside the end of its own line, in
// the order of the final weights of the trace, inside the frame's height;
// one moved off its line's end is joined to it by a leader.
void check_weight_names(const Drawn& drawn) {
  const std::vector<double>& last = drawn.trace.epochs.back().w;
  const std::string panel = group(drawn.svg, "left-panel");
  const FrameBox frame = frame_of(panel);
  const auto lines = polylines(group(panel, "weights"));
  ASSERT_EQ(lines.size(), last.size());
  std::map<std::string, double> end_of;  // a weight's name and where its line ends
  for (std::size_t i = 0; i < lines.size(); ++i) {
    end_of[weight_name(i)] = lines[i].back().second;
  }
  const std::vector<Text> names = texts(group(panel, "weight-names"));
  ASSERT_EQ(names.size(), last.size());
  std::vector<std::pair<double, std::string>> by_name;  // each name's place, top down
  for (const Text& name : names) {
    ASSERT_TRUE(end_of.count(name.text)) << name.text;
    EXPECT_GE(name.y - 8, frame.y) << name.text;
    EXPECT_LE(name.y, frame.y + frame.height + 4) << name.text;
    by_name.emplace_back(name.y, name.text);
    if (std::fabs(name.y - (end_of[name.text] + 4)) > 1) {
      const std::string leader = "y1=\"" + plot_number(end_of[name.text]) + "\" x2=\"" +
                                 plot_number(frame.x + frame.width + 10) + "\" y2=\"" +
                                 plot_number(name.y - 4) + "\"";
      EXPECT_NE(panel.find(leader), std::string::npos) << name.text << ": " << leader;
    }
  }
  std::sort(by_name.begin(), by_name.end());
  std::vector<std::string> by_weight;  // the names by the trace's final weights, largest first
  for (std::size_t i = 0; i < last.size(); ++i) {
    by_weight.push_back(weight_name(i));
  }
  std::stable_sort(by_weight.begin(), by_weight.end(), [&](const auto& a, const auto& b) {
    return last[std::stoul(a.substr(1)) - 1] > last[std::stoul(b.substr(1)) - 1];
  });
  std::vector<std::string> top_down;
  for (const auto& [y, name] : by_name) {
    top_down.push_back(name);
  }
  EXPECT_EQ(top_down, by_weight);
}

// The x axis of the chart: no two tick values overlap, and the last one is
// the trace's last epoch.
void check_epoch_ticks(const Drawn& drawn) {
  const std::string panel = group(drawn.svg, "right-panel");
  const FrameBox frame = frame_of(panel);
  std::vector<Text> ticks;
  for (const Text& text : texts(panel)) {
    if (std::fabs(text.y - (frame.y + frame.height + 17)) < 0.01) {
      ticks.push_back(text);
    }
  }
  ASSERT_GE(ticks.size(), 2u);
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_LT(text_extent(ticks[i - 1], 11).second, text_extent(ticks[i], 11).first)
        << ticks[i - 1].text << " and " << ticks[i].text;
  }
  EXPECT_EQ(ticks.back().text, std::to_string(drawn.trace.epochs.back().epoch));
}

// A long run of two inputs: the lines of earlier epochs are told as a few
// of all the earlier epochs the trace has, drawn from epochs it holds.
void check_earlier_lines(const Drawn& drawn) {
  const std::int64_t last = drawn.trace.epochs.back().epoch;
  // Big numbers come grouped by three with thin spaces.
  std::string legend = all_text(group(drawn.svg, "legend"));
  EXPECT_NE(legend.find(grouped(last - 1)), std::string::npos) << legend;
  for (std::size_t at = legend.find("\u2009"); at != std::string::npos;
       at = legend.find("\u2009", at)) {
    legend.erase(at, 3);
  }
  const std::regex told(
      "the lines after 60 of the ([0-9]+) earlier epochs, spread evenly, coloured from epoch "
      "([0-9]+) \\(light\\) to ([0-9]+) \\(dark\\)");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(legend, found, told)) << legend;
  EXPECT_EQ(std::stoll(found[1]), last - 1);
  EXPECT_GE(std::stoll(found[2]), 1);
  EXPECT_LT(std::stoll(found[3]), last);
}

// A refused set: every pattern the proof on standard error names keeps its
// label in the plane, however many patterns there are.
void check_conflict_labels(const Drawn& drawn) {
  const std::string labels = all_text(group(drawn.svg, "labels"));
  // The proof names them `pattern 4 "p4"`, the plane labels them `p4 (4)`.
  const std::regex named("pattern ([0-9]+) \"([A-Za-z0-9]+)\"");
  const std::string& proof = drawn.picture.err;
  ASSERT_NE(proof.find("proof: "), std::string::npos) << proof;
  int seen = 0;
  for (auto it = std::sregex_iterator(proof.begin(), proof.end(), named);
       it != std::sregex_iterator(); ++it) {
    std::string label = (*it)[2];
    label += " (";
    label += (*it)[1];
    label += ')';
    EXPECT_NE(labels.find(label), std::string::npos) << label << " in " << labels;
    ++seen;
  }
  EXPECT_GE(seen, 3);
  EXPECT_NE(all_text(group(drawn.svg, "legend")).find("labels left out for lack of room"),
            std::string::npos);
}

// The table of a conflict: on every row the multiplier, however long,
// ends at the right and starts after the target.
void check_conflict_table(const Drawn& drawn) {
  const std::vector<Text> cells = texts(group(drawn.svg, "conflict-table"));
  std::map<double, std::vector<Text>> right_aligned;  // by row
  for (const Text& cell : cells) {
    if (cell.anchor == "end") {
      right_aligned[cell.y].push_back(cell);
    }
  }
  ASSERT_GT(right_aligned.size(), 10u);
  for (const auto& [y, row] : right_aligned) {
    ASSERT_EQ(row.size(), 2u) << y;
    EXPECT_LT(text_extent(row[0], 11).second + 4, text_extent(row[1], 11).first)
        << row[0].text << " | " << row[1].text;
  }
  EXPECT_TRUE(drawn.trace.epochs.empty());
}

// --view: the plane held to the ranges asked for, whatever the run; the
// patterns outside are counted, and the trace's final line still drawn
// where it crosses the view.
void check_view(const Drawn& drawn) {
  const std::string panel = group(drawn.svg, "left-panel");
  const FrameBox frame = frame_of(panel);
  std::vector<std::string> ticks;
  for (const Text& text : texts(panel)) {
    if (std::fabs(text.y - (frame.y + frame.height + 17)) < 0.01) {
      ticks.push_back(text.text);
    }
  }
  EXPECT_EQ(ticks, (std::vector<std::string>{"1", "2"}));
  // AND's A (0, 0) and B (0, 1) lie left of x1 = 0.5.
  EXPECT_NE(all_text(group(drawn.svg, "legend")).find("2 patterns lie outside the view asked for"),
            std::string::npos);
  EXPECT_EQ(texts(group(panel, "labels")).size(), 2u);
  const std::vector<double>& w = drawn.trace.epochs.back().w;
  EXPECT_EQ(w, (std::vector<double>{2, 1, -2}));
  EXPECT_NE(panel.find("id=\"final-line\""), std::string::npos);
}

// Sixty earlier lines crowd the patterns, two of them a pixel apart
// beside the final line: the labels cross the earlier lines where they
// must, but none crosses the line of the trace's final weights.
void check_labels_off_final_line(const Drawn& drawn) {
  const std::string& svg = drawn.svg;
  const std::size_t at = svg.find("<line id=\"final-line\"");
  ASSERT_NE(at, std::string::npos);
  const std::string line = svg.substr(at, svg.find('>', at) - at);
  const double x1 = attribute(line, "x1");
  const double y1 = attribute(line, "y1");
  const double x2 = attribute(line, "x2");
  const double y2 = attribute(line, "y2");
  EXPECT_EQ(drawn.trace.epochs.back().errors, 0);
  EXPECT_EQ(drawn.trace.epochs.back().w, (std::vector<double>{1, 5, -174}));
  const std::vector<Text> labels = texts(group(svg, "labels"));
  EXPECT_EQ(labels.size(), 4u);
  for (const Text& label : labels) {
    const auto [left, right] = text_extent(label, 11);
    // The glyphs of an 11-pixel text, less their ascenders.
    const double top = label.y - 7;
    const double bottom = label.y;
    bool crossed = false;
    for (int i = 0; i <= 1000; ++i) {
      const double x = x1 + (x2 - x1) * i / 1000.0;
      const double y = y1 + (y2 - y1) * i / 1000.0;
      crossed = crossed || (x >= left && x <= right && y >= top && y <= bottom);
    }
    EXPECT_FALSE(crossed) << label.text << " at " << label.x << "," << label.y;
  }
}

// --log-epochs: the epochs on a logarithmic axis, ticks at the powers of
// ten, the trace's errors of every epoch along one line, a larger count
// higher.
void check_log_epochs(const Drawn& drawn) {
  const std::string panel = group(drawn.svg, "right-panel");
  const FrameBox frame = frame_of(panel);
  std::vector<std::string> ticks;
  for (const Text& text : texts(panel)) {
    if (std::fabs(text.y - (frame.y + frame.height + 17)) < 0.01) {
      ticks.push_back(text.text);
    }
  }
  EXPECT_EQ(ticks, (std::vector<std::string>{"1", "10", "100"}));
  EXPECT_NE(all_text(panel).find("epoch (logarithmic scale)"), std::string::npos);
  const auto lines = polylines(panel);
  ASSERT_EQ(lines.size(), 1u);
  const auto& points = lines[0];
  ASSERT_EQ(points.size(), drawn.trace.epochs.size());
  std::map<std::int64_t, double> height_of;  // errors and where they are drawn
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) {
      // Each epoch further right, by less the later it is.
      EXPECT_GT(points[i].first, points[i - 1].first) << i;
    }
    const auto [at, fresh] = height_of.try_emplace(drawn.trace.epochs[i].errors, points[i].second);
    EXPECT_NEAR(at->second, points[i].second, 0.01) << "epoch " << i + 1;
  }
  for (auto it = height_of.begin(); std::next(it) != height_of.end(); ++it) {
    EXPECT_GT(it->second, std::next(it)->second);
  }
  EXPECT_GT(points[1].first - points[0].first, points[2].first - points[1].first);
}

// --slide: laid out narrower, so that its type is larger beside it, with a
// legend of the symbols drawn and nothing else.
void check_slide(const Drawn& drawn) {
  EXPECT_NE(drawn.svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\""),
            std::string::npos)
      << drawn.svg.substr(0, 200);
  const std::string legend = all_text(group(drawn.svg, "legend"));
  EXPECT_NE(legend.find("the bias weight"), std::string::npos) << legend;
  EXPECT_EQ(legend.find("more than a plane can show"), std::string::npos) << legend;
}

// --max-epochs on a set no weights separate: the epochs are trained and
// drawn all the same, the status still 1, the trace ending in a comment;
// the band of repeating weights starts where the trace's weights first
// repeat.
void check_trained_anyway(const Drawn& drawn) {
  EXPECT_EQ(drawn.picture.status, 1);
  const std::vector<TraceEpoch>& epochs = drawn.trace.epochs;
  ASSERT_EQ(epochs.size(), 50u);
  ASSERT_EQ(drawn.trace.comments.size(), 1u);
  EXPECT_EQ(drawn.trace.comments[0],
            "no weights separate the set: these 50 epochs were trained to show that training "
            "never ends");
  // The first epoch e and the shortest period p with the weights before e
  // (zero before epoch 1) back after epoch e - 1 + p.
  std::optional<std::pair<std::size_t, std::size_t>> repeat;
  for (std::size_t e = 1; e <= epochs.size() && !repeat; ++e) {
    const std::vector<double> before =
        e == 1 ? std::vector<double>(epochs[0].w.size(), 0.0) : epochs[e - 2].w;
    for (std::size_t p = 1; e - 1 + p <= epochs.size(); ++p) {
      if (epochs[e - 2 + p].w == before) {
        repeat = std::pair{e, p};
        break;
      }
    }
  }
  ASSERT_TRUE(repeat);
  const std::string legend = all_text(group(drawn.svg, "legend"));
  EXPECT_NE(
      legend.find("from epoch " + std::to_string(repeat->first) + " on the weights repeat " +
                  (repeat->second == 1 ? std::string("after every epoch")
                                       : "every " + std::to_string(repeat->second) + " epochs")),
      std::string::npos)
      << legend;
  const std::string title = all_text(drawn.svg.substr(0, drawn.svg.find("<g id=\"left-panel\"")));
  EXPECT_NE(title.find("so it can never be trained: 50 epochs of training are drawn to show it"),
            std::string::npos)
      << title;
  EXPECT_NE(title.find("proof: pattern 2 &quot;B&quot; + pattern 3 &quot;C&quot; = pattern 1 "
                       "&quot;A&quot; + pattern 4 &quot;D&quot;"),
            std::string::npos)
      << title;
  EXPECT_NE(drawn.svg.find("id=\"final-line\""), std::string::npos);
  EXPECT_NE(drawn.svg.find("id=\"period\""), std::string::npos);
}

// 251 patterns on both sides of the line x1 = x2 and an XOR square beside
// them: 255 in all, refused for the square.
std::string crowded_conflict() {
  std::mt19937 random(5);
  std::string text;
  for (int k = 1; k <= 251; ++k) {
    const int x1 = static_cast<int>(random() % 100);
    const int x2 = static_cast<int>(random() % 100);
    text += 'p';
    for (const int field : {k, x1, x2, x1 > x2 ? 1 : 0}) {
      text += std::to_string(field);
      text += ' ';
    }
    text.back() = '\r';
    text += '\n';
  }
  return text + "Q 200 200 0\r\nR 200 201 1\r\nS 201 200 1\r\nT 201 201 0\r\n";
}

// Inputs that force weights growing by a factor of 32767 from one input to
// the next, closed by a pattern that bounds the last weight: 52 patterns
// of 50 inputs no weights separate, with very long multipliers.
std::string long_chain() {
  const std::vector<testing_support::Pattern> chain = testing_support::chain_patterns(50, true);
  std::string text;
  for (std::size_t k = 0; k < chain.size(); ++k) {
    text += 'c';
    text += std::to_string(k + 1);
    for (const int x : chain[k].inputs) {
      text += ' ';
      text += std::to_string(x);
    }
    text += ' ';
    text += std::to_string(chain[k].target);
    text += "\r\n";
  }
  return text;
}

// Tens of millions of epochs by the delta rule, cut by --max-epochs.
const std::string HUGE_TEXT = "A 32000 0 0\r\nB 32001 0 1\r\nC 0 1 0\r\nD 5 -3 0\r\n";

// What the page showed at an address, as the headless browser left the
// page after its script ran: the attributes of its element "state".
std::map<std::string, std::string> page_state(const std::string& page, const std::string& where) {
  RunOptions options;
  // As root the browser runs only without its sandbox.
  std::string address = "file://";
  address += page;
  address += where;
  options.arguments = {"--headless", "--disable-gpu", "--dump-dom", address};
  if (::geteuid() == 0) {
    options.arguments.insert(options.arguments.begin(), "--no-sandbox");
  }
  const RunResult result =
      testing_support::run_program(CHROMIUM, std::filesystem::path(page).parent_path(), options);
  std::map<std::string, std::string> state;
  const std::size_t at = result.out.find("<output id=\"state\"");
  if (at == std::string::npos) {
    return state;
  }
  const std::string element = result.out.substr(at, result.out.find('>', at) - at);
  const std::regex attribute(" (data-[a-z]+)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(element.begin(), element.end(), attribute);
       it != std::sregex_iterator(); ++it) {
    state[(*it)[1]] = (*it)[2];
  }
  const std::size_t proof = result.out.find("<p id=\"proof\">");
  if (proof != std::string::npos) {
    state["proof"] = result.out.substr(proof + 14, result.out.find("</p>", proof) - proof - 14);
  }
  return state;
}

// --html: one page with nothing from elsewhere, which a real browser opens
// from a file; set by its address to an epoch or a step, it shows the
// trace's errors and weights of that epoch and the steps table's pattern
// and weights of that step, and the proof of a refused set.
TEST(PictureLayout, ThePageStepsThroughTheRunInABrowser) {
  TempDir dir;
  testing_support::write_file(dir.file("and.txt"), "A 0 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n");
  testing_support::write_file(dir.file("xor.txt"), XOR_TEXT);
  auto run = [&](std::vector<std::string> arguments) {
    RunOptions options;
    options.arguments = std::move(arguments);
    return testing_support::run_program(TRAINING_PLOT, dir.path(), options);
  };
  ASSERT_EQ(run({"--html", "and.txt"}).status, 0);
  ASSERT_EQ(run({"--output", "xor.html", "--max-epochs", "5", "xor.txt"}).status, 1);
  const std::string page = read_file(dir.file("and.html"));
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  for (const char* elsewhere : {"<script src", "<link", "src=\"http", "href=\"http", "@import"}) {
    EXPECT_EQ(page.find(elsewhere), std::string::npos) << elsewhere;
  }
  const std::string browser = CHROMIUM;
  if (browser.empty()) {
    GTEST_SKIP() << "chromium not found (Debian chromium): the page is not opened in a browser";
  }
  const Trace trace = read_trace(run({"--trace", "and.txt"}).out);
  for (const std::size_t epoch : {1u, 3u, 6u}) {
    const TraceEpoch& e = trace.epochs[epoch - 1];
    std::string weights;
    for (const double w : e.w) {
      weights += weights.empty() ? "" : ",";
      weights += plot_number(w);
    }
    std::string where = "#epoch=";
    where += std::to_string(epoch);
    const auto state = page_state(dir.file("and.html"), where);
    EXPECT_EQ(state.count("data-epoch") ? state.at("data-epoch") : "", std::to_string(e.epoch));
    EXPECT_EQ(state.count("data-errors") ? state.at("data-errors") : "", std::to_string(e.errors));
    EXPECT_EQ(state.count("data-weights") ? state.at("data-weights") : "", weights);
    EXPECT_EQ(state.count("data-missed"), 0u) << where << ": AND's lines all cross its view";
  }
  // Step 5 of the steps table.
  std::istringstream table(run({"--steps", "and.txt"}).out);
  std::string line;
  for (int i = 0; i <= 5; ++i) {
    std::getline(table, line);
  }
  // epoch,step,pattern,label,net_input,output,target,changed,w...
  std::vector<std::string> fields;
  std::istringstream cells(line);
  for (std::string cell; std::getline(cells, cell, ',');) {
    fields.push_back(cell);
  }
  ASSERT_EQ(fields.size(), 11u) << line;
  const auto step = page_state(dir.file("and.html"), "#step=5");
  EXPECT_EQ(step.count("data-step") ? step.at("data-step") : "", "5");
  EXPECT_EQ(step.count("data-epoch") ? step.at("data-epoch") : "", fields[0]);
  EXPECT_EQ(step.count("data-pattern") ? step.at("data-pattern") : "", fields[2]);
  EXPECT_EQ(step.count("data-changed") ? step.at("data-changed") : "", fields[7]);
  std::string step_weights = fields[8];
  for (const std::size_t i : {9u, 10u}) {
    step_weights += ',';
    step_weights += fields[i];
  }
  EXPECT_EQ(step.count("data-weights") ? step.at("data-weights") : "", step_weights);
  // XOR's step 7 leaves (0, 1, 2): the line x2 = -2 misses the view, and
  // the page says which output the unit gives everywhere in it.
  std::istringstream xor_table(run({"--steps", "--max-epochs", "5", "xor.txt"}).out);
  for (int i = 0; i <= 7; ++i) {
    std::getline(xor_table, line);
  }
  ASSERT_TRUE(line.starts_with("2,7,3,C,")) << line;
  EXPECT_TRUE(line.ends_with(",0,1,2")) << line;
  const auto missed = page_state(dir.file("xor.html"), "#step=7");
  EXPECT_EQ(missed.count("data-weights") ? missed.at("data-weights") : "", "0,1,2");
  EXPECT_EQ(missed.count("data-missed") ? missed.at("data-missed") : "", "1");
  // The refused set trained anyway: its last epoch and its proof.
  const auto refused = page_state(dir.file("xor.html"), "");
  EXPECT_EQ(refused.count("data-epoch") ? refused.at("data-epoch") : "", "5");
  EXPECT_EQ(refused.count("proof") ? refused.at("proof") : "",
            "proof: pattern 2 \"B\" + pattern 3 \"C\" = pattern 1 \"A\" + pattern 4 \"D\" "
            "(target 1 on the left, 0 on the right): both sides add up to the same inputs and "
            "bias, so no weights can part the targets");
}

TEST(PictureLayout, TellsWhatTheTraceHolds) {
  const struct Row {
    std::string name;
    std::string text;
    std::vector<std::string> options = {};          // of the run, traced and drawn
    std::vector<std::string> picture_options = {};  // of the picture alone
    std::function<void(const Drawn&)> check = {};
  } rows[] = {
      // Thresholds -0.14 ... 1.80 in epochs 1-13, left of the patterns.
      {.name = "threshold-left",
       .text = "A 3 0\r\nB 5 0\r\nC 7 1\r\nD 9 1\r\n",
       .check = [](const Drawn& d) { check_threshold_path(d, 3, 9); }},
      // Thresholds at 0 for hundreds of epochs, twenty spans away.
      {.name = "threshold-far",
       .text = "A 20 0\r\nB 21 1\r\n",
       .check = [](const Drawn& d) { check_threshold_path(d, 20, 21); }},
      {.name = "twenty-inputs",
       .text = read_file((PICTURES_PATH / "twenty-inputs.txt").string()),
       .check = check_weight_names},
      {.name = "long-run",
       .text = HUGE_TEXT,
       .options = {"--rule", "delta", "--max-epochs", "100000"},
       .check = check_earlier_lines},
      // The last epoch's label would meet that of 150k.
      {.name = "stopped",
       .text = HUGE_TEXT,
       .options = {"--rule", "delta", "--max-epochs", "165432"},
       .check = check_epoch_ticks},
      {.name = "crowded-conflict", .text = crowded_conflict(), .check = check_conflict_labels},
      {.name = "long-chain", .text = long_chain(), .check = check_conflict_table},
      {.name = "xor-perceptron",
       .text = XOR_TEXT,
       .options = {"--max-epochs", "50"},
       .check = check_trained_anyway},
      {.name = "xor-delta",
       .text = XOR_TEXT,
       .options = {"--rule", "delta", "--max-epochs", "50"},
       .check = check_trained_anyway},
      {.name = "crowded-final-line",
       .text = "A 20 31 1\r\nB 21 30 0\r\nC 0 0 0\r\nD 40 41 1\r\n",
       .check = check_labels_off_final_line},
      {.name = "log-epochs",
       .text = "A 21 1 1\r\nB 22 1 0\r\nC 0 0 0\r\n",
       .picture_options = {"--log-epochs"},
       .check = check_log_epochs},
      {.name = "view",
       .text = "A 0 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n",
       .picture_options = {"--view", "0.5,2,-1,2"},
       .check = check_view},
      {.name = "slide",
       .text = read_file((PICTURES_PATH / "twenty-inputs.txt").string()),
       .picture_options = {"--slide"},
       .check = check_slide},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Drawn drawn = draw_and_trace(row.name, row.text, row.options, row.picture_options);
    ASSERT_FALSE(drawn.trace.epochs.empty() && drawn.picture.status != 1) << drawn.picture.err;
    ASSERT_FALSE(drawn.svg.empty()) << drawn.picture.err;
    row.check(drawn);
  }
}

}  // namespace

}  // namespace trainers
