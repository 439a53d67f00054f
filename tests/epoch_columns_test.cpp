#include "plot/epoch_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace trainers {

namespace {

using plot::EpochColumns;

// Adds epochs 1 ... count, epoch e with e % 7 mistakes and the weight e.
EpochColumns run_of(std::int64_t count) {
  EpochColumns columns;
  for (std::int64_t e = 1; e <= count; ++e) {
    const double w[] = {static_cast<double>(e)};
    columns.add(e, e % 7, w);
  }
  return columns;
}

TEST(EpochColumns, SummariseAnyRunInAtMostAThousandColumns) {
  struct Row {
    std::int64_t epochs;
    std::size_t columns;
    std::int64_t width;
  };
  const Row rows[] = {
      {.epochs = 1, .columns = 1, .width = 1},
      {.epochs = 1000, .columns = 1000, .width = 1},
      {.epochs = 1001, .columns = 501, .width = 2},
      {.epochs = 2000, .columns = 1000, .width = 2},
      {.epochs = 2001, .columns = 501, .width = 4},
      {.epochs = 1'000'000, .columns = 977, .width = 1024},
  };
  for (const Row& row : rows) {
    const EpochColumns columns = run_of(row.epochs);
    EXPECT_EQ(columns.columns().size(), row.columns) << row.epochs;
    EXPECT_EQ(columns.width(), row.width) << row.epochs;
    // Every epoch in exactly one column, in order; each column as wide as
    // the rest but the last; the weights those at the column's last epoch.
    std::int64_t next = 1;
    for (const plot::EpochColumn& column : columns.columns()) {
      EXPECT_EQ(column.first, next);
      EXPECT_LE(column.last - column.first + 1, columns.width());
      if (column.last != row.epochs) {
        EXPECT_EQ(column.last - column.first + 1, columns.width());
      }
      EXPECT_EQ(column.weights, std::vector<double>{static_cast<double>(column.last)});
      next = column.last + 1;
    }
    EXPECT_EQ(next, row.epochs + 1);
  }
}

TEST(EpochColumns, KeepTheFewestAndMostMistakesOfTheirEpochs) {
  const EpochColumns columns = run_of(3000);
  ASSERT_EQ(columns.width(), 4);
  // Epochs 1 ... 4 have 1 ... 4 mistakes; epochs 5 ... 8 have 5, 6, 0, 1.
  EXPECT_EQ(columns.columns()[0].fewest, 1);
  EXPECT_EQ(columns.columns()[0].most, 4);
  EXPECT_EQ(columns.columns()[1].fewest, 0);
  EXPECT_EQ(columns.columns()[1].most, 6);
}

}  // namespace

}  // namespace trainers
