#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace trainers::plot {

// One column of the chart of a run: consecutive epochs first ... last.
struct EpochColumn {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t fewest = 0;      // the fewest mistakes of one of its epochs
  std::int64_t most = 0;        // the most mistakes of one of its epochs
  std::int64_t sum = 0;         // the mistakes of all its epochs
  std::vector<double> weights;  // the weights at the end of epoch `last`
};

// The epochs of a run of any length, summarised into at most MAX_COLUMNS
// columns of `width()` epochs each (the last one may hold fewer). Every
// column starts as one epoch; when a new one would make MAX_COLUMNS + 1,
// neighbours are merged in pairs and the width doubles. Memory stays
// MAX_COLUMNS weight vectors however long the run.
class EpochColumns {
 public:
  static constexpr std::size_t MAX_COLUMNS = 1000;

  // Adds the next epoch, `epoch` being one more than the one added last
  // (1 for the first), with its mistakes and end-of-epoch weights.
  void add(std::int64_t epoch, std::int64_t mistakes, std::span<const double> w);

  const std::vector<EpochColumn>& columns() const { return columns_; }
  // The mistakes of each of the first EARLY_EPOCHS epochs, however long the
  // run: a logarithmic axis shows them one by one.
  static constexpr std::size_t EARLY_EPOCHS = 1000;
  const std::vector<std::int64_t>& early() const { return early_; }
  // Epochs per column.
  std::int64_t width() const { return width_; }

 private:
  std::vector<EpochColumn> columns_;
  std::vector<std::int64_t> early_;
  std::int64_t width_ = 1;
};

// `columns` merged `group` at a time, in order (the last merged column may
// take fewer): each spans their epochs, keeps the fewest and the most of
// them, their sum and the weights of the last.
std::vector<EpochColumn> merged_columns(const std::vector<EpochColumn>& columns, std::size_t group);

}  // namespace trainers::plot
