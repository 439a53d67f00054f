#include "trainset/pattern_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/test_support.h"
#include "trainset/memory_patterns.h"

namespace trainers {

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

// The lock of create_store lasts through the close after writing and the
// open for training, until the close after reading: a second store of the
// same name waits for all of it and cuts nothing of the first one short.
TEST(PatternStore, IsLockedFromItsCreationToItsLastRead) {
  TempDir dir;
  const std::string name = dir.file("s1.dat");
  PatternStore first(LimitPolicy::strict);
  first.create_store(name);
  first.append_value(7);
  first.append_value(1);
  first.close_store();
  first.open_store(name);

  std::atomic<int> waits = 0;
  std::atomic<bool> created = false;
  std::thread second([&] {
    PatternStore store(LimitPolicy::strict);
    store.create_store(name, [&waits] { ++waits; });
    created = true;
    store.close_store();
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (waits < 2 && !created && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(created);
  TrainingSet set;
  set.n = 2;
  set.pattern_count = 1;
  first.load_pattern(1, set);
  EXPECT_EQ(set.x[0], 7);
  first.close_store();
  second.join();
  EXPECT_TRUE(created);
  EXPECT_GE(waits, 2);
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

// Record r of the mapping tests: 7919 is odd, so no two record numbers below
// 65536 give the same 16-bit value.
PatternValue distinct_record(int r) {
  return static_cast<PatternValue>(static_cast<std::uint16_t>(r * 7919));
}

TEST(PatternStoreMapping, EveryPatternIsItsOwnRecordsInAnyOrder) {
  // One value a pattern, a page of the mapping holding whole patterns
  // (n = 128), and patterns that straddle pages (n = 17, 241, 255).
  for (const int n : {1, 17, 128, 241, 255}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const int count = trainset::MAX_PATTERNS;
    TempDir dir;
    const std::string name = dir.file("w1.dat");
    std::vector<PatternValue> records(static_cast<std::size_t>(count * n));
    for (std::size_t r = 0; r < records.size(); ++r) {
      records[r] = distinct_record(static_cast<int>(r));
    }
    write_store(name, records);
    TrainingSet set;
    set.n = n;
    set.pattern_count = count;
    PatternStore store(LimitPolicy::lenient);
    store.open_store(name);
    EXPECT_EQ(store.held(), static_cast<std::int64_t>(records.size() * trainset::RECORD_SIZE));

    // Takes the patterns of `order` one after another, in place and copied;
    // false after the first whose values are not its records.
    const auto reads_right = [&](const std::vector<int>& order) {
      for (const int k : order) {
        const auto first = records.begin() + static_cast<std::ptrdiff_t>(k - 1) * n;
        const std::span<const PatternValue> in_place = store.pattern(k, set);
        set.x.fill(0);
        store.load_pattern(k, set);
        if (in_place.size() != static_cast<std::size_t>(n) ||
            !std::equal(first, first + n, in_place.begin()) ||
            !std::equal(first, first + n, set.x.begin())) {
          ADD_FAILURE() << "pattern " << k << " is not records " << (k - 1) * n << " ... "
                        << k * n - 1;
          return false;
        }
      }
      return true;
    };
    std::vector<int> in_order(static_cast<std::size_t>(count));
    std::iota(in_order.begin(), in_order.end(), 1);
    EXPECT_TRUE(reads_right(in_order)) << "in order";
    EXPECT_TRUE(reads_right({in_order.rbegin(), in_order.rend()})) << "backwards";
    std::vector<int> shuffled = in_order;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    EXPECT_TRUE(reads_right(shuffled)) << "shuffled";
  }
}

TEST(PatternStore, AStoreShorterThanItsPatternsStopsWith100) {
  TempDir dir;
  const std::string name = dir.file("s1.dat");
  // The last record has lost its high byte.
  testing_support::write_file(name, bytes({1, 0, 2, 0, 1, 0, 3, 0, 4, 0, 1}));
  TrainingSet set;
  set.n = 3;
  set.pattern_count = 2;
  PatternStore store(LimitPolicy::lenient);
  store.open_store(name);
  store.load_pattern(1, set);
  EXPECT_EQ(set.x[1], 2);
  for (const bool in_place : {true, false}) {
    const auto error = expect_runtime_error(100, [&] {
      if (in_place) {
        store.pattern(2, set);
      } else {
        store.load_pattern(2, set);
      }
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->location, system::where::store_short_read);
    EXPECT_EQ(error->explanation,
              name + ": pattern 2 needs 6 bytes at offset 6, the file holds only 5 of them");
  }
  EXPECT_EQ(expect_runtime_error(100, [&] { store.load_pattern(3, set); })->explanation,
            name + ": pattern 3 needs 6 bytes at offset 12, the file holds only 0 of them");

  // An empty store is not mapped at all, and has no pattern.
  testing_support::write_file(name, "");
  PatternStore empty(LimitPolicy::lenient);
  empty.open_store(name);
  expect_runtime_error(100, [&] { empty.pattern(1, set); });
}

// The store is read where it lies in the file: a store shortened within its
// last page reads as zeros there, with no signal, so only its length tells.
TEST(PatternStore, AStoreShortenedWhileItIsReadStopsWith100AtTheNextCheck) {
  TempDir dir;
  const std::string name = dir.file("s1.dat");
  write_store(name, {1, 2, 1, 3, 4, 1});
  TrainingSet set;
  set.n = 3;
  set.pattern_count = 2;
  PatternStore store(LimitPolicy::lenient);
  store.open_store(name);
  store.check_length();
  const std::span<const PatternValue> second = store.pattern(2, set);
  EXPECT_EQ(second[1], 4);
  ASSERT_EQ(::truncate(name.c_str(), 7), 0);
  EXPECT_EQ(second[0], 3) << "the record still held";
  EXPECT_EQ(second[1], 0) << "read as zeros, as the file now has none";

  const auto error = expect_runtime_error(100, [&] { store.check_length(); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->location, system::where::store_short_read);
  EXPECT_EQ(error->explanation, name +
                                    ": shortened to 7 bytes while training read it; it held 12 "
                                    "bytes when training began");

  // The same words for a bus error, prepared as a run-time error's, with the
  // length told between its two parts.
  const system::FaultExit exit = store.truncation_exit("perceptron_trainer");
  EXPECT_EQ(exit.standard_output, "Runtime error 100 at 0003:0006.\r\n");
  std::array<char, 48> buffer{};
  EXPECT_EQ(
      exit.diagnostics_head + std::string(system::length_words(7, buffer)) + exit.diagnostics_tail,
      "perceptron_trainer: " + error->explanation + "\n");
  EXPECT_EQ(exit.status, 100);

  // While the check before training reads it, the words say the check.
  store.read_by(trainset::StoreReader::check);
  const auto in_check = expect_runtime_error(100, [&] { store.check_length(); });
  ASSERT_TRUE(in_check);
  EXPECT_EQ(in_check->explanation,
            name +
                ": shortened to 7 bytes while the check read it; it held 12 bytes when the check "
                "began");
  const system::FaultExit check_exit = store.truncation_exit("perceptron_trainer");
  EXPECT_EQ(check_exit.diagnostics_head + std::string(system::length_words(7, buffer)) +
                check_exit.diagnostics_tail,
            "perceptron_trainer: " + in_check->explanation + "\n");
  store.read_by(trainset::StoreReader::training);

  // Counted reads check the length once every CHECK_RECORDS records.
  ASSERT_EQ(::truncate(name.c_str(), 12), 0);
  store.count_reads(PatternStore::CHECK_RECORDS - 1);
  ASSERT_EQ(::truncate(name.c_str(), 7), 0);
  store.count_reads(0);
  expect_runtime_error(100, [&] { store.count_reads(1); });
}

// The length a bus error tells is formatted without the library, as a signal
// handler must; every length fits its buffer.
TEST(PatternStore, ABusErrorTellsAnyLength) {
  const struct {
    long long length;
    std::string_view words;
  } cases[] = {
      {0, " to 0 bytes"},
      {15555, " to 15555 bytes"},
      {std::numeric_limits<long long>::max(), " to 9223372036854775807 bytes"},
  };
  for (const auto& c : cases) {
    std::array<char, 48> buffer{};
    EXPECT_EQ(system::length_words(c.length, buffer), c.words);
  }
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
  EXPECT_EQ(error->location, system::where::store_record_bound);
  EXPECT_EQ(set.x[0], 0) << "nothing is read past the bound";

  PatternStore lenient(LimitPolicy::lenient);
  lenient.open_store(name);
  for (const int k : {130, 255, 200}) {
    lenient.load_pattern(k, set);
    EXPECT_EQ(set.x[0], k);
    EXPECT_EQ(set.x[254], k);
  }
}

// At the exact bound: pattern 218 of n = 151 starts at record 217 * 151 =
// 32767, the last numbered one, and is read; pattern 219 starts at 32918 and
// stops with 215. The same from the store and from memory, and whether the
// patterns are read one by one or swept in place as an epoch reads them.
TEST(PatternStore, ThePatternAtRecord32767IsReadAndTheNextRefused) {
  constexpr int N = 151;
  TempDir dir;
  std::vector<PatternValue> values;
  for (int k = 1; k <= 219; ++k) {
    values.insert(values.end(), N, static_cast<PatternValue>(k));
  }
  const std::string name = dir.file("edge1.dat");
  write_store(name, values);
  PatternStore store(LimitPolicy::strict);
  store.open_store(name);
  const trainset::PatternMatrix matrix{N, 219, values};
  const trainset::MemoryPatterns memory(matrix, LimitPolicy::strict);
  const auto check = [](auto& source, const char* what) {
    TrainingSet set;
    set.n = N;
    set.pattern_count = 218;
    source.load_pattern(218, set);
    EXPECT_EQ(set.x[0], 218) << what;
    EXPECT_EQ(set.x[N - 1], 218) << what;
    EXPECT_FALSE(source.all_patterns(set).empty()) << what << ": 218 patterns lie in place";
    int swept = 0;
    trainset::for_each_pattern(source, set, [&](int k, const PatternValue* x) {
      EXPECT_EQ(x[N - 1], k) << what;
      ++swept;
    });
    EXPECT_EQ(swept, 218) << what;

    set.pattern_count = 219;
    EXPECT_TRUE(source.all_patterns(set).empty()) << what;
    const auto error = expect_runtime_error(215, [&] { source.load_pattern(219, set); });
    ASSERT_TRUE(error) << what;
    EXPECT_EQ(error->location, system::where::store_record_bound) << what;
    swept = 0;
    expect_runtime_error(215, [&] {
      trainset::for_each_pattern(source, set, [&](int, const PatternValue*) { ++swept; });
    });
    EXPECT_EQ(swept, 218) << what << ": the sweep stops at pattern 219";
  };
  check(store, "the store");
  check(memory, "patterns in memory");
}

}  // namespace

}  // namespace trainers
