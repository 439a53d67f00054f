/*
 * Writes a run's pattern values to a file through a buffer, then reads them back through a
 * mapping. The order is create_store, the appends, close_store, open_store, the reads and
 * close_store again; mode_ tells the two closes apart. The lock taken at creation spans both
 * halves. held_, the length at opening, bounds the reads and is what later lengths are compared
 * with.
 */
#include "trainset/pattern_store.h"

#include <algorithm>
#include <array>
#include <string>

#include "system/shown_text.h"

namespace trainers::trainset {

PatternStore::~PatternStore() {
  if (mode_ == Mode::writing) {
    // A destructor is noexcept by default, so a write error that got out of it would end the
    // program through std::terminate.
    try {
      flush_pending();
    } catch (const system::RuntimeError&) {
      // The run is already ending for another reason; this one adds nothing.
    }
  }
}

std::string store_wait_status(std::string_view store_name) {
  return "waiting for " + system::shown_text(store_name) + ", which another run is using";
}

std::string store_wait_line(std::string_view program, std::string_view store_name) {
  std::string line = std::string(program) + ": " + store_wait_status(store_name);
  constexpr std::string_view SUFFIX = "1.dat";
  // Seven characters before the suffix is where typed names collide: PATTERNA and PATTERNB both
  // lose their eighth character and give PATTERN1.dat.
  if (store_name.ends_with(SUFFIX) && store_name.size() == 7 + SUFFIX.size()) {
    line += " (every name that begins with " + system::shown_text(store_name.substr(0, 7)) +
            " gives this store)";
  }
  return line + "\n";
}

void PatternStore::create_store(const std::string& name, const std::function<void()>& waiting) {
  lock_ = system::File::create_locked(name, system::where::store_create, waiting,
                                      "the pattern store is written, then read back by position");
  // A second handle, so that closing file_ after writing leaves lock_ held until the store has
  // been read.
  file_ = lock_.duplicate(system::where::store_create);
  mode_ = Mode::writing;
  pending_ = 0;
}

void PatternStore::flush_pending() {
  const std::size_t count = pending_;
  // Cleared before the write: if that throws, the destructor finds nothing pending and does not
  // write the same bytes again.
  pending_ = 0;
  file_.write_all(std::span(write_buffer_.data(), count), system::where::store_write);
}

void PatternStore::close_store() {
  if (mode_ == Mode::writing) {
    flush_pending();
  }
  const bool written = mode_ == Mode::writing;
  // Set before the close, so that the destructor does not flush to a closed file if closing
  // throws.
  mode_ = Mode::closed;
  // Spans handed out by pattern() and all_patterns() dangle from here on.
  mapping_ = system::Mapping();
  held_ = 0;
  file_.close(written ? system::where::store_close_written : system::where::store_close_read);
  if (!written) {
    // The last read is done: the next run on this name may begin.
    lock_ = system::File();
  }
}

void PatternStore::open_store(const std::string& name) {
  mapping_ = system::Mapping();
  held_ = 0;
  unchecked_ = 0;
  file_ = system::File::open_read_write(name, system::where::store_open);
  mode_ = Mode::reading;
  const std::int64_t length = file_.size(system::where::store_read);
  // An empty file is left unmapped, as mmap refuses a length of zero.
  if (length > 0) {
    mapping_ = file_.map_read(static_cast<std::size_t>(length), system::where::store_read);
  }
  // Set last: if the mapping throws, held_ is still 0 and no pattern passes the bounds check.
  held_ = length;
}

void PatternStore::raise_short_store(int k, std::int64_t offset, std::int64_t wanted) const {
  // With 10 bytes held, 6 wanted at offset 8 leave 2; at offset 12 the difference is -2 and counts
  // as 0.
  const std::int64_t got = std::clamp(held_ - offset, std::int64_t{0}, wanted);
  throw system::RuntimeError{system::DISK_READ_ERROR, system::where::store_short_read,
                             system::shown_text(file_.name()) + ": pattern " + std::to_string(k) +
                                 " needs " + std::to_string(wanted) + " bytes at offset " +
                                 std::to_string(offset) + ", the file holds only " +
                                 std::to_string(got) + " of them"};
}

namespace {

// The words after a shortened store's length: the same for a check of the
// length and for a bus error.
std::string shortened_tail(std::int64_t held, StoreReader reader) {
  const std::string who = reader == StoreReader::check ? "the check" : "training";
  return " while " + who + " read it; it held " + std::to_string(held) + " bytes when " + who +
         " began";
}

}  // namespace

void PatternStore::check_length() const {
  const std::int64_t length = file_.size(system::where::store_read);
  if (length < held_) {
    std::array<char, 48> buffer{};
    throw system::RuntimeError{system::DISK_READ_ERROR, system::where::store_short_read,
                               system::shown_text(file_.name()) + ": shortened" +
                                   std::string(system::length_words(length, buffer)) +
                                   shortened_tail(held_, reader_)};
  }
}

system::FaultExit PatternStore::truncation_exit(std::string_view program) const {
  // Call this after open_store and read_by, since the descriptor, held_ and reader_ are taken as
  // they are now. The text is split around the length, which is not known until the fault.
  return system::FaultExit{.standard_output = system::runtime_error_message(
                               system::DISK_READ_ERROR, system::where::store_short_read),
                           .diagnostics_head = std::string(program) + ": " +
                                               system::shown_text(file_.name()) + ": shortened",
                           .diagnostics_tail = shortened_tail(held_, reader_) + "\n",
                           .length_of = file_.descriptor(),
                           .status = system::DISK_READ_ERROR};
}

}  // namespace trainers::trainset
