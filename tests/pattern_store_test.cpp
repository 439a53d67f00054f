#include "trainset/pattern_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/test_support.h"

namespace {

using testing_support::bytes;
using testing_support::expect_runtime_error;
using testing_support::TempDir;
using trainset::LimitPolicy;
using trainset::PatternStore;
using trainset::PatternValue;
using trainset::TrainingSet;

TEST(PatternStoreRecords, AreLittleEndianTwosComplement) {
  const struct {
    PatternValue value;
    int low, high;
  } cases[] = {
      {.value = 0, .low = 0x00, .high = 0x00},      {.value = 1, .low = 0x01, .high = 0x00},
      {.value = -1, .low = 0xFF, .high = 0xFF},     {.value = 256, .low = 0x00, .high = 0x01},
      {.value = 0x1234, .low = 0x34, .high = 0x12}, {.value = 32767, .low = 0xFF, .high = 0x7F},
      {.value = -32768, .low = 0x00, .high = 0x80}, {.value = -2, .low = 0xFE, .high = 0xFF},
  };
  for (const auto& c : cases) {
    std::array<std::byte, 2> record{};
    trainset::encode_value(c.value, record);
    EXPECT_EQ(std::to_integer<int>(record[0]), c.low) << c.value;
    EXPECT_EQ(std::to_integer<int>(record[1]), c.high) << c.value;
    EXPECT_EQ(trainset::decode_value(record), c.value);
  }
}

// Writes `values` as a store at `name` through the PatternStore operations.
void write_store(const std::string& name, const std::vector<PatternValue>& values) {
  PatternStore store(LimitPolicy::strict);
  store.create_store(name);
  for (const PatternValue v : values) {
    store.append_value(v);
  }
  store.close_store();
}

TEST(PatternStore, WritesHeaderlessRecordsAndTruncatesAnEarlierFile) {
  TempDir dir;
  const std::string name = dir.file("and1.dat");
  testing_support::write_file(name, "an earlier, longer file");
  write_store(name, {0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1});
  const std::string content = testing_support::read_file(name);
  ASSERT_EQ(content.size(), 24u);
  // Pattern D is records 9 to 11, at byte offset 18.
  EXPECT_EQ(content.substr(18), bytes({1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(content.substr(0, 6), bytes({0, 0, 0, 0, 1, 0}));

  write_store(name, {});
  EXPECT_EQ(testing_support::read_file(name), "");
}

TEST(PatternStore, LoadsAnyPatternByPositionInAnyOrder) {
  TempDir dir;
  const std::string name = dir.file("s1.dat");
  // Four patterns of n = 3 whose records are all different.
  write_store(name, {10, 11, 1, 20, 21, 1, -30, -31, 1, 40, 41, 1});
  TrainingSet set;
  set.n = 3;
  set.pattern_count = 4;
  PatternStore store(LimitPolicy::strict);
  store.open_store(name);
  for (const int k : {4, 1, 3, 3, 2, 4}) {
    store.load_pattern(k, set);
    const PatternValue sign = k == 3 ? -1 : 1;
    EXPECT_EQ(set.x[0], sign * 10 * k) << "pattern " << k;
    EXPECT_EQ(set.x[1], sign * (10 * k + 1)) << "pattern " << k;
    EXPECT_EQ(set.x[2], 1) << "pattern " << k;
  }
}

TEST(PatternStore, AStoreShorterThanItsPatternsStopsWith100) {
  TempDir dir;
  const std::string name = dir.file("s1.dat");
  write_store(name, {1, 2, 1, 3, 4, 1});
  TrainingSet set;
  set.n = 3;
  set.pattern_count = 2;
  PatternStore store(LimitPolicy::lenient);
  store.open_store(name);
  store.load_pattern(2, set);
  // Shortened under the trainer: the last record loses its high byte.
  ASSERT_EQ(::truncate(name.c_str(), 11), 0);
  store.load_pattern(1, set);
  const auto error = expect_runtime_error(100, [&] { store.load_pattern(2, set); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->location, trainset::where::store_short_read);
  EXPECT_EQ(error->explanation,
            name + ": pattern 2 needs 6 bytes at offset 6, the file holds only 5 of them");
}

TEST(PatternStore, MissingStoreStopsWith2) {
  TempDir dir;
  PatternStore store(LimitPolicy::strict);
  expect_runtime_error(2, [&] { store.open_store(dir.file("gone1.dat")); });
}

TEST(PatternStore, RecordNumbersBeyond32767AreRefusedOnlyUnderTheStrictPolicy) {
  TempDir dir;
  const std::string name = dir.file("big1.dat");
  // 255 patterns of n = 255; every record holds its pattern number.
  std::vector<PatternValue> values;
  for (int k = 1; k <= 255; ++k) {
    values.insert(values.end(), 255, static_cast<PatternValue>(k));
  }
  write_store(name, values);
  TrainingSet set;
  set.n = 255;
  set.pattern_count = 255;

  PatternStore strict(LimitPolicy::strict);
  strict.open_store(name);
  strict.load_pattern(129, set);  // record 128 * 255 = 32640
  EXPECT_EQ(set.x[254], 129);
  set.x.fill(0);
  const auto error = expect_runtime_error(215, [&] { strict.load_pattern(130, set); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->location, trainset::where::store_record_bound);
  EXPECT_EQ(set.x[0], 0) << "nothing is read past the bound";

  PatternStore lenient(LimitPolicy::lenient);
  lenient.open_store(name);
  for (const int k : {130, 255, 200}) {
    lenient.load_pattern(k, set);
    EXPECT_EQ(set.x[0], k);
    EXPECT_EQ(set.x[254], k);
  }
}

}  // namespace
