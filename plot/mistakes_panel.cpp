#include "plot/mistakes_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plot/chart_geometry.h"
#include "plot/picture_axes.h"
#include "plot/picture_text.h"

namespace trainers::plot {
namespace {

// The ticks of the epoch axis: nice values, and the last epoch, whose
// label a stopped run needs most. Where the last epoch's label would meet
// the one before it, that one gives way.
std::vector<double> epoch_ticks(std::int64_t epochs, const Scale& sx) {
  std::vector<double> ticks;
  if (sx.logarithmic) {
    // The powers of ten, without the last epoch.
    for (double power = 1; power <= static_cast<double>(epochs); power *= 10) {
      ticks.push_back(power);
    }
    return ticks;
  } else {
    ticks = nice_ticks({1, static_cast<double>(epochs)}, 8, 1);
  }
  const double last_epoch = static_cast<double>(epochs);
  if (!ticks.empty() && ticks.back() == last_epoch) {
    return ticks;
  }
  ticks.push_back(last_epoch);
  constexpr double GAP = 6;
  while (ticks.size() >= 2) {
    const std::vector<std::string> texts = tick_texts(ticks);
    const std::size_t last = ticks.size() - 1;
    const Range here = x_tick_place(texts[last], sx.at(ticks[last]), sx.end).extent;
    const Range before = x_tick_place(texts[last - 1], sx.at(ticks[last - 1]), sx.end).extent;
    if (here.lo - before.hi >= GAP) {
      break;
    }
    ticks.erase(ticks.end() - 2);
  }
  return ticks;
}

// The epochs and the mistakes up to the most of one epoch, with the axes
// drawn.
std::pair<Scale, Scale> draw_mistake_axes(SvgFragment& svg, const Frame& frame,
                                          const TrainingRecord& record, bool log_epochs) {
  std::int64_t most = 1;
  for (const EpochColumn& column : record.history.columns()) {
    most = std::max(most, column.most);
  }
  const std::vector<double> y_ticks = nice_ticks({0, static_cast<double>(most)}, 6, 1);
  const double top = std::max(static_cast<double>(most), y_ticks.back()) * 1.12;
  const Range yr{0, top};
  const double last = static_cast<double>(record.epochs) + 0.5;
  const Scale sx = log_epochs
                       ? Scale{{std::log10(0.5), std::log10(last)}, frame.x, frame.right(), true}
                       : Scale{{0.5, last}, frame.x, frame.right()};
  const Scale sy{yr, frame.bottom(), frame.y};
  const std::vector<double> x_ticks = epoch_ticks(record.epochs, sx);
  std::vector<std::string> x_texts;
  if (log_epochs) {
    // Powers of ten read as 1, 10, 100, 1k, ..., 1M, ...
    for (const double power : x_ticks) {
      x_texts.push_back(power >= 1e6   ? join({number_text(power / 1e6, 0), "M"})
                        : power >= 1e3 ? join({number_text(power / 1e3, 0), "k"})
                                       : number_text(power, 0));
    }
  }
  draw_axes(svg, frame, sx, x_ticks, log_epochs ? "epoch (logarithmic scale)" : "epoch", sy,
            y_ticks, std::string(mistakes_word(record.rule)), x_texts);
  return {sx, sy};
}

// The band behind the epochs that repeat: the last period of a run that
// found them, or all from the first repeat on of a refused set trained
// anyway.
void draw_period_band(SvgFragment& svg, const Frame& frame, const Scale& sx,
                      const TrainingRecord& record) {
  const double first = record.repeat_start > 0
                           ? static_cast<double>(record.repeat_start)
                           : static_cast<double>(record.epochs - record.period + 1);
  const double from = sx.at(first - 0.5);
  const double to = sx.at(static_cast<double>(record.epochs) + 0.5);
  svg.element("rect", {{"id", "period"},
                       {"x", std::min(from, to - 3)},
                       {"y", frame.y + 1},
                       {"width", std::max(to - from, 3.0)},
                       {"height", frame.height - 2},
                       {"fill", REPEAT_BAND}});
}

// A summarised column: light up to the fewest mistakes of its epochs, dark
// from there to the most (at least a hairline), so that the chart reads
// like the bars of single epochs. Neighbours alike share one rectangle.
struct Bar {
  std::int64_t first;
  std::int64_t last;
  std::int64_t fewest;
  std::int64_t most;
};

std::vector<Bar> merged_bars(const std::vector<EpochColumn>& columns, bool single) {
  std::vector<Bar> bars;
  for (const EpochColumn& column : columns) {
    if (!single && !bars.empty() && bars.back().fewest == column.fewest &&
        bars.back().most == column.most) {
      bars.back().last = column.last;
    } else {
      bars.push_back({column.first, column.last, column.fewest, column.most});
    }
  }
  return bars;
}

// The light part of summarised columns, by the fewest alone so that it has
// no seams.
void draw_fewest(SvgFragment& svg, const Frame& frame, const std::vector<Bar>& bars,
                 const Scale& sx, const Scale& sy) {
  std::vector<Bar> light;
  for (const Bar& bar : bars) {
    if (!light.empty() && light.back().fewest == bar.fewest) {
      light.back().last = bar.last;
    } else {
      light.push_back(bar);
    }
  }
  svg.open_group("g", {{"id", "fewest"}, {"fill", FEWEST_BARS}, {"shape-rendering", "crispEdges"}});
  // Edges at the hundredths that the picture writes, so that one column
  // ends exactly where the next begins: an edge a hundredth short would
  // leave a white line between the two at some sizes.
  const auto edge = [](double x) { return std::round(x * 100) / 100; };
  for (const Bar& bar : light) {
    const double left = edge(sx.at(static_cast<double>(bar.first) - 0.5));
    const double right = edge(sx.at(static_cast<double>(bar.last) + 0.5));
    const double top = sy.at(static_cast<double>(bar.fewest));
    if (bar.fewest > 0) {
      svg.element(
          "rect",
          {{"x", left}, {"y", top}, {"width", right - left}, {"height", frame.bottom() - top}});
    }
  }
  svg.close_group();
}

// The bars of single epochs, or the dark part of summarised columns, each
// epoch `slot` pixels wide.
void draw_most(SvgFragment& svg, const std::vector<Bar>& bars, const Scale& sx, const Scale& sy,
               bool single, double slot) {
  svg.open_group("g", {{"id", "mistakes"}, {"fill", BARS}});
  for (const Bar& bar : bars) {
    const double left = sx.at(static_cast<double>(bar.first) - 0.5);
    const double right = sx.at(static_cast<double>(bar.last) + 0.5);
    const double gap = single && slot >= 4 ? std::min(slot * 0.2, 6.0) : 0;
    const double low = sy.at(static_cast<double>(single ? 0 : bar.fewest));
    const double high = sy.at(static_cast<double>(bar.most));
    const double height = std::max(low - high, single ? 0.0 : 1.0);
    // A summarised column stays at least 2 pixels wide, a peak in it
    // visible; the last one, which may hold fewer epochs, grows leftwards.
    const double width = single ? right - left - gap : std::max(right - left, 2.0);
    const double x = single ? left + gap / 2 : std::min(left, right - width);
    if (height > 0) {
      svg.element("rect", {{"x", x}, {"y", low - height}, {"width", width}, {"height", height}});
    }
  }
  svg.close_group();
}

// The number of mistakes above each bar.
void draw_values(SvgFragment& svg, const std::vector<EpochColumn>& columns, const Scale& sx,
                 const Scale& sy) {
  svg.open_group("g", {{"fill", INK}, {"font-size", SMALL_SIZE}, {"text-anchor", "middle"}});
  for (const EpochColumn& column : columns) {
    svg.text_element("text",
                     {{"x", sx.at(static_cast<double>(column.first))},
                      {"y", sy.at(static_cast<double>(column.most)) - 4}},
                     std::to_string(column.most));
  }
  svg.close_group();
}

// The epoch in which the perceptron rule's 16-bit sums first wrapped: from
// its start on, the run no longer follows the rule.
void draw_departure(SvgFragment& svg, const Frame& frame, const Scale& sx, std::int64_t epoch) {
  const double x = sx.at(static_cast<double>(epoch) - 0.5);
  svg.element("line", {{"id", "wrap-epoch"},
                       {"x1", x},
                       {"y1", frame.y},
                       {"x2", x},
                       {"y2", frame.bottom()},
                       {"stroke", TARGET_0},
                       {"stroke-width", 2},
                       {"stroke-dasharray", "4 3"}});
  const bool room_right = x + 70 < frame.right();
  svg.text_element("text",
                   {{"x", room_right ? x + 4 : x - 4},
                    {"y", frame.y + 14},
                    {"text-anchor", room_right ? "start" : "end"},
                    {"fill", TARGET_0},
                    {"font-size", SMALL_SIZE}},
                   "16-bit wrap");
}

// Columns of many epochs read like stacked bars: over them, a line through
// each column's mean mistakes per epoch, at its middle.
void draw_mean_line(SvgFragment& svg, const std::vector<EpochColumn>& columns, const Scale& sx,
                    const Scale& sy) {
  std::string points;
  for (const EpochColumn& column : columns) {
    const double middle = static_cast<double>(column.first + column.last) / 2;
    const double mean =
        static_cast<double>(column.sum) / static_cast<double>(column.last - column.first + 1);
    points += join(
        {points.empty() ? "" : " ", number_text(sx.at(middle)), ",", number_text(sy.at(mean))});
  }
  svg.element("polyline", {{"id", "mean-line"},
                           {"points", points},
                           {"fill", "none"},
                           {"stroke", MEAN_LINE},
                           {"stroke-width", 1.6}});
}

// The columns a logarithmic axis draws: the early epochs one by one, then
// the columns kept, the first of them cut to start after those.
std::vector<EpochColumn> log_columns(const EpochColumns& history) {
  std::vector<EpochColumn> columns;
  std::int64_t epoch = 0;
  for (const std::int64_t mistakes : history.early()) {
    ++epoch;
    columns.push_back({epoch, epoch, mistakes, mistakes, mistakes, {}});
  }
  for (const EpochColumn& column : history.columns()) {
    if (column.last <= epoch) {
      continue;
    }
    EpochColumn kept = column;
    if (kept.first <= epoch) {
      // Its sum over the epochs after the early ones is not kept: their
      // mean is taken as the column's.
      const std::int64_t epochs = kept.last - kept.first + 1;
      kept.sum = kept.sum * (kept.last - epoch) / epochs;
      kept.first = epoch + 1;
    }
    columns.push_back(std::move(kept));
  }
  return columns;
}

// On a logarithmic axis of epochs columns would be wide at the start and
// hairlines at the end: the fewest to the most mistakes of every column as
// one light band, epoch e spanning e - 0.5 ... e + 0.5, and the mean line
// over it.
void draw_log_band(SvgFragment& svg, const std::vector<EpochColumn>& columns, const Scale& sx,
                   const Scale& sy) {
  std::string top;
  std::string bottom;
  for (const EpochColumn& column : columns) {
    const double from = sx.at(static_cast<double>(column.first) - 0.5);
    const double to = sx.at(static_cast<double>(column.last) + 0.5);
    top += join({top.empty() ? "" : " ", number_text(from), ",",
                 number_text(sy.at(static_cast<double>(column.most))), " ", number_text(to), ",",
                 number_text(sy.at(static_cast<double>(column.most)))});
    bottom =
        join({number_text(to), ",", number_text(sy.at(static_cast<double>(column.fewest))), " ",
              number_text(from), ",", number_text(sy.at(static_cast<double>(column.fewest))),
              bottom.empty() ? "" : " ", bottom});
  }
  svg.element(
      "polygon",
      {{"id", "mistakes-band"}, {"points", join({top, " ", bottom})}, {"fill", FEWEST_BARS}});
}

}  // namespace

Legend draw_mistakes_panel(SvgFragment& svg, const Frame& frame, const PlotSet& plot_set,
                           const TrainingRecord& record, bool log_epochs) {
  if (record.epochs == 0) {
    draw_empty_note(svg, frame, not_started_note(plot_set, record));
    return {};
  }
  const auto [sx, sy] = draw_mistake_axes(svg, frame, record, log_epochs);
  if (record.ending == Ending::repeating || record.repeat_start > 0) {
    draw_period_band(svg, frame, sx, record);
  }
  if (log_epochs) {
    const std::vector<EpochColumn> columns = log_columns(record.history);
    draw_log_band(svg, columns, sx, sy);
    draw_mean_line(svg, columns, sx, sy);
    if (record.departure) {
      draw_departure(svg, frame, sx, record.departure->epoch);
    }
    return mistakes_legend(record, record.history.width(), true);
  }
  // Columns narrower than about 2 pixels would blur into grey: they are
  // merged until each is at least that wide, a column then summarising its
  // epochs by the fewest and the most mistakes of one of them.
  constexpr double NARROWEST = 2;
  const double slot = frame.width / static_cast<double>(record.epochs);
  const double column_pixels = slot * static_cast<double>(record.history.width());
  const auto group = static_cast<std::size_t>(std::ceil(NARROWEST / column_pixels - 1e-9));
  const std::vector<EpochColumn> columns =
      group > 1 ? merged_columns(record.history.columns(), group) : record.history.columns();
  const std::int64_t width =
      record.history.width() * static_cast<std::int64_t>(std::max<std::size_t>(group, 1));
  const bool single = width == 1;
  const std::vector<Bar> bars = merged_bars(columns, single);
  if (!single) {
    draw_fewest(svg, frame, bars, sx, sy);
  }
  draw_most(svg, bars, sx, sy, single, slot);
  if (!single) {
    draw_mean_line(svg, columns, sx, sy);
  }
  // Values only on bars wide enough for them.
  if (single && slot >= 16) {
    draw_values(svg, columns, sx, sy);
  }
  if (record.departure) {
    draw_departure(svg, frame, sx, record.departure->epoch);
  }
  return mistakes_legend(record, width);
}

}  // namespace trainers::plot
