#include "trainset/pattern_store.h"

#include <algorithm>
#include <string>

#include "system/shown_text.h"

namespace trainset {

PatternStore::~PatternStore() {
  if (mode_ == Mode::writing) {
    try {
      flush_pending();
    } catch (const RuntimeError&) {
      // The run is already ending for another reason; this one adds nothing.
    }
  }
}

std::string store_wait_status(std::string_view store_name) {
  return "waiting for " + shown_text(store_name) + ", which another run is using";
}

void PatternStore::create_store(const std::string& name, const std::function<void()>& waiting) {
  lock_ = File::create_locked(name, where::store_create, waiting);
  file_ = lock_.duplicate(where::store_create);
  mode_ = Mode::writing;
  pending_ = 0;
}

void PatternStore::flush_pending() {
  const std::size_t count = pending_;
  pending_ = 0;
  file_.write_all(std::span(write_buffer_.data(), count), where::store_write);
}

void PatternStore::close_store() {
  if (mode_ == Mode::writing) {
    flush_pending();
  }
  const bool written = mode_ == Mode::writing;
  mode_ = Mode::closed;
  file_.close(written ? where::store_close_written : where::store_close_read);
  if (!written) {
    // The last read is done: the next run on this name may begin.
    lock_ = File();
  }
}

void PatternStore::open_store(const std::string& name) {
  file_ = File::open_read_write(name, where::store_open);
  mode_ = Mode::reading;
  window_offset_ = 0;
  window_end_ = 0;
}

void PatternStore::read_window(int k, std::int64_t offset, const TrainingSet& set) {
  const auto wanted = static_cast<std::int64_t>(static_cast<std::size_t>(set.n) * RECORD_SIZE);
  // Asking for less than the window where the store ends spares a read that
  // would only meet the end of the file.
  const std::int64_t held = static_cast<std::int64_t>(set.pattern_count) * wanted - offset;
  const auto asked =
      static_cast<std::size_t>(std::clamp(held, wanted, static_cast<std::int64_t>(READ_WINDOW)));
  window_offset_ = offset;
  window_end_ = offset;  // stays empty if the read fails
  const std::size_t got =
      file_.read_at(offset, std::span(window_.data(), asked), where::store_read);
  window_end_ = offset + static_cast<std::int64_t>(got);
  if (static_cast<std::int64_t>(got) < wanted) {
    throw RuntimeError{DISK_READ_ERROR, where::store_short_read,
                       shown_text(file_.name()) + ": pattern " + std::to_string(k) + " needs " +
                           std::to_string(wanted) + " bytes at offset " + std::to_string(offset) +
                           ", the file holds only " + std::to_string(got) + " of them"};
  }
}

}  // namespace trainset
