/*
 * Condenses a run of any length into a bounded list of columns as its epochs arrive, and can thin
 * a finished list further with merged_columns. An epoch joins the last column until that is full;
 * when the list itself is full, neighbours merge before a new column opens.
 */
#include "plot/epoch_columns.h"

#include <algorithm>

namespace trainers::plot {

void EpochColumns::add(std::int64_t epoch, std::int64_t mistakes, std::span<const double> w) {
  if (early_.size() < EARLY_EPOCHS) {
    early_.push_back(mistakes);
  }
  // Only the last column can have room. After 1000 columns of one epoch, epoch 1001 halves the
  // list to 500 of width 2 and opens column 501, which epoch 1002 then fills.
  if (!columns_.empty() && columns_.back().last - columns_.back().first + 1 < width_) {
    EpochColumn& column = columns_.back();
    column.last = epoch;
    column.fewest = std::min(column.fewest, mistakes);
    column.most = std::max(column.most, mistakes);
    column.sum += mistakes;
    column.weights.assign(w.begin(), w.end());
    return;
  }
  if (columns_.size() == MAX_COLUMNS) {
    // MAX_COLUMNS is even and every column is full, so pairs merge into full
    // columns of twice the width; each keeps the weights of its later half.
    for (std::size_t i = 0; i < MAX_COLUMNS / 2; ++i) {
      EpochColumn& left = columns_[2 * i];
      EpochColumn& right = columns_[2 * i + 1];
      EpochColumn merged{left.first,
                         right.last,
                         std::min(left.fewest, right.fewest),
                         std::max(left.most, right.most),
                         left.sum + right.sum,
                         std::move(right.weights)};
      // Writing in place is safe for the pairs still to come, as i never passes 2 * i.
      columns_[i] = std::move(merged);
    }
    columns_.resize(MAX_COLUMNS / 2);
    width_ *= 2;
  }
  columns_.push_back(
      {epoch, epoch, mistakes, mistakes, mistakes, std::vector<double>(w.begin(), w.end())});
}

std::vector<EpochColumn> merged_columns(const std::vector<EpochColumn>& columns,
                                        std::size_t group) {
  std::vector<EpochColumn> merged;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const EpochColumn& column = columns[i];
    // `group` must be at least 1. Index 0 always lands here, so merged.back() below has a column
    // to extend.
    if (i % group == 0) {
      merged.push_back(column);
      continue;
    }
    EpochColumn& into = merged.back();
    into.last = column.last;
    into.fewest = std::min(into.fewest, column.fewest);
    into.most = std::max(into.most, column.most);
    into.sum += column.sum;
    into.weights = column.weights;
  }
  return merged;
}

}  // namespace trainers::plot
