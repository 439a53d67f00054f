#include "plot/panel_patterns.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "plot/picture_text.h"

namespace plot {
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
  return {};
}

bool any_named(const std::vector<int>& ks, const std::vector<int>& ringed) {
  return std::any_of(ks.begin(), ks.end(), [&](int k) {
    return std::find(ringed.begin(), ringed.end(), k) != ringed.end();
  });
}

// Keeps labels off the markers and rings.
void take_marker_room(LabelPlacer& placer, PlacedPatterns& placed, const std::vector<int>& ringed,
                      double scale) {
  for (const Key& key : placed.order) {
    const auto [x, y] = key;
    placer.take({x - 8 * scale, y - 8 * scale, x + 8 * scale, y + 8 * scale});
    for (const int k : placed.at_place[key]) {
      if (std::find(ringed.begin(), ringed.end(), k) != ringed.end()) {
        placer.take({x - 13 * scale, y - 13 * scale, x + 13 * scale, y + 13 * scale});
      }
    }
  }
}

// One marker of each target present at a place, then the rings.
void draw_markers(SvgFragment& svg, const PlotSet& plot_set, PlacedPatterns& placed,
                  const std::vector<int>& ringed, double scale) {
  svg.open_group("g", {{"id", "patterns"}});
  // Hollow squares first, so a filled circle at the same place shows inside.
  for (const Marker marker : {Marker::target_0, Marker::other, Marker::target_1}) {
    for (const Key& key : placed.order) {
      for (const int k : placed.at_place[key]) {
        if (marker_of(plot_set.set.target(k)) == marker) {
          draw_marker(svg, marker, key.first, key.second, scale);
          break;
        }
      }
    }
  }
  for (const Key& key : placed.order) {
    if (any_named(placed.at_place[key], ringed)) {
      draw_ring(svg, key.first, key.second, scale);
    }
  }
  svg.close_group();
}

// One label a place where it finds room; returns how many patterns went
// without.
int draw_labels(SvgFragment& svg, const PlotSet& plot_set, LabelPlacer& placer,
                PlacedPatterns& placed) {
  // Labels only while they can be read: beyond this, they would cover the plane.
  constexpr std::size_t MOST_LABELS = 48;
  int left_out = 0;
  svg.open_group("g", {{"id", "labels"}, {"fill", INK}, {"font-size", SMALL_SIZE}});
  for (const Key& key : placed.order) {
    const std::vector<int>& ks = placed.at_place[key];
    if (placed.order.size() > MOST_LABELS) {
      left_out += static_cast<int>(ks.size());
      continue;
    }
    const std::string text = place_label(plot_set, ks);
    const auto spot = placer.place(text, SMALL_SIZE, spots_around(key.first, key.second));
    if (!spot) {
      left_out += static_cast<int>(ks.size());
      continue;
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

int draw_patterns(SvgFragment& svg, const PlotSet& plot_set, const TrainingRecord& record,
                  LabelPlacer& placer, std::span<const Point> places) {
  PlacedPatterns placed = group_by_place(places);
  const std::vector<int> ringed = named_patterns(record);
  // Markers shrink where many patterns crowd the plane.
  const double scale = plot_set.set.pattern_count > 60 ? 0.7 : 1.0;
  take_marker_room(placer, placed, ringed, scale);
  draw_markers(svg, plot_set, placed, ringed, scale);
  return draw_labels(svg, plot_set, placer, placed);
}

}  // namespace plot
