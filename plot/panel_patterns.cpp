#include "plot/panel_patterns.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "plot/picture_text.h"

namespace trainers::plot {
namespace {

using Key = std::pair<double, double>;

// The patterns at each place, in text order, and the places in the order
// of their first pattern.
struct PlacedPatterns {
  std::map<Key, std::vector<int>> at_place;
  std::vector<Key> order;
};

PlacedPatterns group_by_place(std::span<const Point> places) {
  PlacedPatterns placed;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Point p = places[i];
    auto [it, fresh] = placed.at_place.try_emplace({p.x, p.y});
    if (fresh) {
      placed.order.push_back({p.x, p.y});
    }
    it->second.push_back(static_cast<int>(i) + 1);
  }
  return placed;
}

// The patterns to ring: those the outcome names.
std::vector<int> named_patterns(const TrainingRecord& record) {
  if (record.ending == Ending::not_separable) {
    return record.conflict;
  }
  if (record.ending == Ending::unreachable_target) {
    return {record.unreachable};
  }
  if (record.ending == Ending::stable) {
    return record.wrong_in_whole_numbers;
  }
  return {};
}

bool any_named(const std::vector<int>& ks, const std::vector<int>& ringed) {
  return std::any_of(ks.begin(), ks.end(), [&](int k) {
    return std::find(ringed.begin(), ringed.end(), k) != ringed.end();
  });
}

std::vector<Marker> markers_at(const PlotSet& plot_set, const std::vector<int>& ks);

// Keeps labels off the markers and rings.
void take_marker_room(LabelPlacer& placer, const PlotSet& plot_set, const TrainingRecord& record,
                      PlacedPatterns& placed, const std::vector<int>& ringed, double scale) {
  for (const Key& key : placed.order) {
    const auto [x, y] = key;
    // Markers side by side take more room, and so does the mark on the line.
    const double half = markers_at(plot_set, placed.at_place[key]).size() > 1 ? 14 : 8;
    placer.take({x - half * scale, y - 8 * scale, x + half * scale, y + 8 * scale});
    for (const int k : placed.at_place[key]) {
      if (on_final_line(plot_set, record, k)) {
        placer.take({x - 10 * scale, y - 10 * scale, x + 10 * scale, y + 10 * scale});
      }
      if (std::find(ringed.begin(), ringed.end(), k) != ringed.end()) {
        placer.take({x - 13 * scale, y - 13 * scale, x + 13 * scale, y + 13 * scale});
      }
    }
  }
}

// The markers of the targets among the patterns `ks` at one place, in the
// order target 1, target 0, other.
std::vector<Marker> markers_at(const PlotSet& plot_set, const std::vector<int>& ks) {
  std::vector<Marker> markers;
  for (const Marker marker : {Marker::target_1, Marker::target_0, Marker::other}) {
    if (std::any_of(ks.begin(), ks.end(),
                    [&](int k) { return marker_of(plot_set.set.target(k)) == marker; })) {
      markers.push_back(marker);
    }
  }
  return markers;
}

// One marker of each target present at a place, side by side where there
// are several so that none hides another, then the rings and the marks on
// the final line.
void draw_markers(SvgFragment& svg, const PlotSet& plot_set, const TrainingRecord& record,
                  PlacedPatterns& placed, const std::vector<int>& ringed, double scale) {
  svg.open_group("g", {{"id", "patterns"}});
  for (const Key& key : placed.order) {
    const std::vector<Marker> markers = markers_at(plot_set, placed.at_place[key]);
    const double step = 11 * scale;
    double x = key.first - step * static_cast<double>(markers.size() - 1) / 2;
    for (const Marker marker : markers) {
      draw_marker(svg, marker, x, key.second, scale);
      x += step;
    }
  }
  for (const Key& key : placed.order) {
    const std::vector<int>& ks = placed.at_place[key];
    if (std::any_of(ks.begin(), ks.end(),
                    [&](int k) { return on_final_line(plot_set, record, k); })) {
      draw_on_line_mark(svg, key.first, key.second, scale);
    }
    if (any_named(ks, ringed)) {
      draw_ring(svg, key.first, key.second, scale);
    }
  }
  svg.close_group();
}

// One label a place where it finds room: beside its marker, else farther
// off with a leader line to it, crossing no line where it can; returns how
// many patterns went without. The places of the `ringed` patterns, which
// the outcome names, are labelled first and however many places there are.
int draw_labels(SvgFragment& svg, const PlotSet& plot_set, LabelPlacer& placer,
                PlacedPatterns& placed, const std::vector<int>& ringed) {
  // Labels only while they can be read: beyond this, they would cover the plane.
  constexpr std::size_t MOST_LABELS = 48;
  const bool all = placed.order.size() <= MOST_LABELS;
  std::vector<Key> order;
  for (const bool named : {true, false}) {
    for (const Key& key : placed.order) {
      if (any_named(placed.at_place[key], ringed) == named) {
        order.push_back(key);
      }
    }
  }
  int left_out = 0;
  svg.open_group("g", {{"id", "labels"}, {"fill", INK}, {"font-size", SMALL_SIZE}});
  for (const Key& key : order) {
    const std::vector<int>& ks = placed.at_place[key];
    if (!all && !any_named(ks, ringed)) {
      left_out += static_cast<int>(ks.size());
      continue;
    }
    const std::string text =
        ks.size() > 1 ? join({place_count_label(ks.size()), ": ", place_label(plot_set, ks)})
                      : place_label(plot_set, ks);
    const auto [x, y] = key;
    bool leader = false;
    auto spot = placer.place(text, SMALL_SIZE, spots_around(x, y), false);
    if (!spot) {
      spot = placer.place(text, SMALL_SIZE, spots_farther(x, y), false);
      leader = spot.has_value();
    }
    if (!spot) {
      spot = placer.place(text, SMALL_SIZE, spots_around(x, y));
    }
    if (!spot) {
      left_out += static_cast<int>(ks.size());
      continue;
    }
    if (leader) {
      const Box box = text_box(text, spot->x, spot->y, spot->anchor, SMALL_SIZE);
      const double to_x = std::clamp(x, box.x0, box.x1);
      const double to_y = std::clamp(y, box.y0, box.y1);
      svg.element("line", {{"x1", x},
                           {"y1", y},
                           {"x2", to_x},
                           {"y2", to_y},
                           {"stroke", MUTED},
                           {"stroke-width", 0.8}});
    }
    svg.text_element("text", {{"x", spot->x}, {"y", spot->y}, {"text-anchor", spot->anchor}}, text);
  }
  svg.close_group();
  return left_out;
}

}  // namespace

std::vector<Point> conflict_places(const PlotSet& plot_set, const TrainingRecord& record,
                                   trainset::PatternValue target, std::span<const Point> places) {
  std::vector<Point> chosen;
  for (const int k : record.conflict) {
    if (plot_set.set.target(k) == target) {
      chosen.push_back(places[static_cast<std::size_t>(k - 1)]);
    }
  }
  return chosen;
}

std::optional<std::pair<int, int>> same_inputs_clash(const PlotSet& plot_set) {
  const int count = plot_set.set.pattern_count;
  for (int later = 2; later <= count; ++later) {
    const trainset::PatternValue t = plot_set.set.target(later);
    if (t != 0 && t != 1) {
      continue;
    }
    const auto x = plot_set.patterns.pattern(later);
    for (int k = 1; k < later; ++k) {
      if (plot_set.set.target(k) == 1 - t && std::ranges::equal(plot_set.patterns.pattern(k), x)) {
        return std::pair{k, later};
      }
    }
  }
  return std::nullopt;
}

bool on_final_line(const PlotSet& plot_set, const TrainingRecord& record, int k) {
  if (record.epochs == 0) {
    return false;
  }
  const auto x = plot_set.patterns.pattern(k);
  double sum = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sum += record.weights[i] * static_cast<double>(x[i]);
  }
  return sum == 0;
}

PatternsDrawn draw_patterns(SvgFragment& svg, const PlotSet& plot_set, const TrainingRecord& record,
                            LabelPlacer& placer, std::span<const Point> places) {
  PlacedPatterns placed = group_by_place(places);
  PatternsDrawn drawn;
  std::erase_if(placed.order, [&](const Key& key) {
    if (placer.holds({key.first, key.second})) {
      return false;
    }
    drawn.outside_view += static_cast<int>(placed.at_place[key].size());
    return true;
  });
  const std::vector<int> ringed = named_patterns(record);
  // Markers shrink where many patterns crowd the plane.
  const double scale = plot_set.set.pattern_count > 60 ? 0.7 : 1.0;
  take_marker_room(placer, plot_set, record, placed, ringed, scale);
  draw_markers(svg, plot_set, record, placed, ringed, scale);
  for (int k = 1; k <= plot_set.set.pattern_count; ++k) {
    drawn.on_line += on_final_line(plot_set, record, k) ? 1 : 0;
  }
  drawn.shared = std::any_of(placed.order.begin(), placed.order.end(),
                             [&](const Key& key) { return placed.at_place[key].size() > 1; });
  drawn.clash = same_inputs_clash(plot_set);
  drawn.left_out = draw_labels(svg, plot_set, placer, placed, ringed);
  return drawn;
}

}  // namespace trainers::plot
