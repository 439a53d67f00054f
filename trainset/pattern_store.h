#pragma once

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
#include "trainset/record_bound.h"
#include "trainset/training_set.h"

namespace trainset {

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

// The pattern store of one run: written record by record by the conversion,
// then opened again and read one pattern at a time, by position.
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
  // Opens the existing file `name` for reading, with read and write access.
  void open_store(const std::string& name);
  // Reads pattern k (1-based) into set.x[0 ... set.n - 1] by positioning at
  // record (k - 1) * set.n. Under LimitPolicy::strict a record number above
  // 32767 stops with code 215 before reading; a store too short gives 100.
  // Reads go through a window of READ_WINDOW bytes: a pattern that lies
  // inside the window last read is taken from it (inline, the common case),
  // any other position reads the window anew from the file, asking for no
  // more than the set.pattern_count patterns of the store still hold.
  void load_pattern(int k, TrainingSet& set) {
    const std::int64_t record = first_record(k, set.n, policy_, file_.name());
    const std::int64_t offset = record * static_cast<std::int64_t>(RECORD_SIZE);
    const std::int64_t end =
        offset + static_cast<std::int64_t>(static_cast<std::size_t>(set.n) * RECORD_SIZE);
    if (offset < window_offset_ || end > window_end_) [[unlikely]] {
      read_window(k, offset, set);
    }
    decode_values(window_.data() + (offset - window_offset_), set.n, set.x.data());
  }

  // The bound on what is held of the store in memory at once.
  static constexpr std::size_t READ_WINDOW = 8192;
  // How many bytes of appended records are written to the file at once.
  static constexpr std::size_t WRITE_BUFFER = 8192;

 private:
  enum class Mode { closed, writing, reading };
  void flush_pending();
  // Fills the window from byte `offset`, where pattern k begins.
  void read_window(int k, std::int64_t offset, const TrainingSet& set);

  LimitPolicy policy_;
  Mode mode_ = Mode::closed;
  File lock_;  // holds the lock of create_store while file_ is closed and opened again
  File file_;
  std::array<std::byte, WRITE_BUFFER> write_buffer_{};
  std::size_t pending_ = 0;
  std::array<std::byte, READ_WINDOW> window_{};
  std::int64_t window_offset_ = 0;  // byte offset in the file of window_[0]
  std::int64_t window_end_ = 0;     // offset just past the file content in window_
};

}  // namespace trainset
