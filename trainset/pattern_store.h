#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "system/os_file.h"
#include "system/signals.h"
#include "trainset/record_bound.h"
#include "trainset/training_set.h"

namespace trainers::trainset {

// The pattern store file:
//
//   store   = { record }                 no header, no trailer
//   record  = low byte, high byte        one pattern value, 16-bit two's complement
//
// Records are numbered from 0. Pattern k (1-based) is records (k - 1) * n ...
// k * n - 1: its n - 1 input components in text order, then the bias value 1.
// The file is pattern_count * n * 2 bytes long; n, the pattern count and the
// targets live only in the TrainingSet of the run that wrote it.
inline constexpr std::size_t RECORD_SIZE = 2;

// Writes v as one record into bytes[0], bytes[1].
inline void encode_value(PatternValue v, std::span<std::byte, RECORD_SIZE> bytes) {
  const auto u = static_cast<std::uint16_t>(v);
  bytes[0] = static_cast<std::byte>(u & 0xFF);
  bytes[1] = static_cast<std::byte>(u >> 8);
}

// Reads one record from bytes[0], bytes[1].
inline PatternValue decode_value(std::span<const std::byte, RECORD_SIZE> bytes) {
  const auto u = static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[0]) |
                                            std::to_integer<unsigned>(bytes[1]) << 8);
  return static_cast<PatternValue>(u);
}

// Reads the n records at `records` into x[0 ... n - 1].
inline void decode_values(const std::byte* records, int n, PatternValue* x) {
  const auto size = static_cast<std::size_t>(n) * RECORD_SIZE;
  if constexpr (std::endian::native == std::endian::little) {
    // A record holds its value's own bytes.
    std::memcpy(x, records, size);
  } else {
    for (std::size_t i = 0; i < size; i += RECORD_SIZE) {
      *x++ = decode_value(std::span<const std::byte, RECORD_SIZE>(records + i, RECORD_SIZE));
    }
  }
}

// The status line's words while create_store waits for another run.
std::string store_wait_status(std::string_view store_name);

// The line that `program` writes once on standard error while it waits for
// another run's store: the store, and, when its base has 7 characters, that
// every name that begins with them gives the same store.
std::string store_wait_line(std::string_view program, std::string_view store_name);

// Who reads the store, for the words of a store shortened meanwhile.
enum class StoreReader { check, training };

// The pattern store of one run: written record by record by the conversion,
// then opened again, mapped, and read one pattern at a time, by position.
class PatternStore {
 public:
  explicit PatternStore(LimitPolicy policy) : policy_(policy) {}
  PatternStore(const PatternStore&) = delete;
  PatternStore& operator=(const PatternStore&) = delete;
  // Records appended but not yet written go to the file on a best-effort basis,
  // so a run that stops keeps everything it converted.
  ~PatternStore();

  // Creates the file `name`, or truncates an existing one, for appending.
  // The store is locked first (File::create_locked), and stays locked until
  // it is closed after reading or this object goes away: runs on the same
  // name take turns, and none reads a store that another is writing.
  // `waiting`, when given, is called now and then while another run holds
  // the lock.
  void create_store(const std::string& name, const std::function<void()>& waiting = {});
  // Appends v as the next record.
  void append_value(PatternValue v) {
    if (pending_ == write_buffer_.size()) [[unlikely]] {
      flush_pending();
    }
    encode_value(v,
                 std::span<std::byte, RECORD_SIZE>(write_buffer_.data() + pending_, RECORD_SIZE));
    pending_ += RECORD_SIZE;
  }
  // Writes what is pending and closes the file; after reading, also
  // releases the lock of create_store.
  void close_store();
  // Opens the existing file `name` for reading, with read and write access,
  // and maps it read-only and shared (File::map_read) as long as it is
  // then: the patterns are read from the file itself, in place, and nothing
  // of it is copied into memory of the run's own.
  void open_store(const std::string& name);
  // Pattern k's set.n values (1-based), read in place from records
  // (k - 1) * set.n onwards. Under LimitPolicy::strict a record number
  // above 32767 stops with code 215 before reading; a pattern beyond the
  // bytes the store held when it was opened stops with code 100. The span
  // lasts until the store is closed, or, on a host that does not store
  // 16-bit values low byte first, until the next call.
  std::span<const PatternValue> pattern(int k, const TrainingSet& set) {
    const std::int64_t record = first_record(k, set.n, policy_, file_.name());
    const std::int64_t offset = record * static_cast<std::int64_t>(RECORD_SIZE);
    const auto wanted = static_cast<std::int64_t>(static_cast<std::size_t>(set.n) * RECORD_SIZE);
    if (offset < 0 || offset + wanted > held_) [[unlikely]] {
      raise_short_store(k, offset, wanted);
    }
    const std::byte* const records = mapping_.data() + offset;
    const auto n = static_cast<std::size_t>(set.n);
    if constexpr (std::endian::native == std::endian::little) {
      // A record holds its value's own bytes, and every record lies at an
      // even offset of a page-aligned mapping.
      return {reinterpret_cast<const PatternValue*>(records), n};
    } else {
      decode_values(records, set.n, decoded_.data());
      return {decoded_.data(), n};
    }
  }
  // Patterns 1 ... set.pattern_count in place, one after another, when
  // pattern() gives every one of them where it lies: none is beyond the
  // bytes held, nor beyond record 32767 under LimitPolicy::strict; else
  // empty.
  std::span<const PatternValue> all_patterns(const TrainingSet& set) const {
    const auto values = static_cast<std::int64_t>(set.pattern_count) * set.n;
    const std::int64_t last = static_cast<std::int64_t>(set.pattern_count - 1) * set.n;
    if (std::endian::native != std::endian::little || set.pattern_count < 1 ||
        values * static_cast<std::int64_t>(RECORD_SIZE) > held_ ||
        (policy_ == LimitPolicy::strict && last > INT16_MAX)) {
      return {};
    }
    return {reinterpret_cast<const PatternValue*>(mapping_.data()),
            static_cast<std::size_t>(values)};
  }
  // Copies pattern(k, set) into set.x[0 ... set.n - 1], with its checks.
  void load_pattern(int k, TrainingSet& set) {
    const std::span<const PatternValue> values = pattern(k, set);
    std::copy(values.begin(), values.end(), set.x.begin());
  }

  // Who reads the store from now on (training, when never told).
  void read_by(StoreReader reader) { reader_ = reader; }
  // Stops with code 100 when the file is now shorter than when it was
  // opened: a shortened end inside the last page reads as zeros, without a
  // signal, so only the file's size tells it. One fstat.
  void check_length() const;
  // Counts `records` more records read, and checks the length once every
  // CHECK_RECORDS of them: a long run notices a shortened store within
  // milliseconds, at one fstat per millions of values.
  void count_reads(std::int64_t records) {
    unchecked_ += records;
    if (unchecked_ >= CHECK_RECORDS) [[unlikely]] {
      unchecked_ = 0;
      check_length();
    }
  }
  static constexpr std::int64_t CHECK_RECORDS = std::int64_t{1} << 23;
  // How a bus error ends a run of `program` that reads this store, as the
  // RuntimeError of check_length would (BusErrorExit): a page that the
  // file, shortened, no longer holds.
  system::FaultExit truncation_exit(std::string_view program) const;

  // The bytes of the file that the store reads, as it was opened.
  std::int64_t held() const { return held_; }

  // How many bytes of appended records are written to the file at once.
  static constexpr std::size_t WRITE_BUFFER = 8192;

 private:
  enum class Mode { closed, writing, reading };
  void flush_pending();
  [[noreturn]] void raise_short_store(int k, std::int64_t offset, std::int64_t wanted) const;

  LimitPolicy policy_;
  Mode mode_ = Mode::closed;
  system::File lock_;  // holds the lock of create_store while file_ is closed and opened again
  system::File file_;
  std::array<std::byte, WRITE_BUFFER> write_buffer_{};
  std::size_t pending_ = 0;
  system::Mapping mapping_;     // the whole file while reading, if it is not empty
  std::int64_t held_ = 0;       // its length when it was opened
  std::int64_t unchecked_ = 0;  // records read since the length was last checked
  StoreReader reader_ = StoreReader::training;
  std::array<PatternValue, MAX_COMPONENTS> decoded_{};  // pattern() on other hosts
};

}  // namespace trainers::trainset
