#include "trainset/training_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "system/shown_text.h"
#include "trainset/pattern_store.h"

namespace trainset {
namespace {

bool is_blank(int c) {
  return c >= 0 && c <= 32 && c != END_OF_TEXT;
}

// "name:line:column: " for explanations and warnings.
std::string where_in(const std::string& name, TextPosition position) {
  return shown_text(name) + ":" + std::to_string(position.line) + ":" +
         std::to_string(position.column) + ": ";
}

// A run of a value as shown in an explanation: quoted, its bytes escaped,
// and "..." after them when the run went on.
std::string quoted_run(std::string_view run, bool cut) {
  std::string shown = quoted_text(run);
  if (cut) {
    shown.insert(shown.size() - 1, "...");
  }
  return shown;
}

// The length of the run of bytes above 32 that begins at `p`, reading no
// byte at or after `stop`.
std::size_t run_length(const char* const p, const char* const stop) {
  const char* q = p;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: each byte below 33 sets the top bit of its own
    // byte in `low` (bytes above 127 never do). A borrow can also set it in a
    // later byte, never in an earlier one, so the first one set is exact.
    constexpr std::uint64_t ONES = 0x0101010101010101;
    while (stop - q >= 8) {
      std::uint64_t word;
      std::memcpy(&word, q, sizeof word);
      const std::uint64_t low = (word - 33 * ONES) & ~word & (0x80 * ONES);
      if (low != 0) {
        return static_cast<std::size_t>(q - p) +
               static_cast<std::size_t>(std::countr_zero(low)) / 8;
      }
      q += 8;
    }
  }
  while (q != stop && static_cast<unsigned char>(*q) > 32) {
    ++q;
  }
  return static_cast<std::size_t>(q - p);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// The warnings of one conversion: the first of each kind, in the order found.
class TextWarnings {
 public:
  bool has(TextWarning::Kind kind) const {
    return std::any_of(list_.begin(), list_.end(),
                       [kind](const TextWarning& warning) { return warning.kind == kind; });
  }
  void add(TextWarning::Kind kind, const TextScanner& scanner, TextPosition position,
           const std::string& words) {
    if (!has(kind)) {
      list_.push_back({kind, where_in(scanner.name(), position) + "warning: " + words});
    }
  }
  const std::vector<TextWarning>& list() const { return list_; }

 private:
  std::vector<TextWarning> list_;
};

// The hexadecimal digits after a "$" as a 32-bit pattern: at most eight
// significant ones, leading zeros not counted.
std::optional<std::uint32_t> hex_pattern(std::string_view digits) {
  if (digits.empty()) {
    return std::nullopt;
  }
  std::uint32_t pattern = 0;
  int significant = 0;
  for (const char c : digits) {
    const int digit = hex_digit(c);
    if (digit < 0 || ((pattern != 0 || digit != 0) && ++significant > 8)) {
      return std::nullopt;
    }
    pattern = pattern * 16 + static_cast<std::uint32_t>(digit);
  }
  return pattern;
}

// parse_whole_number, here so that read_int compiles it inline.
inline std::optional<std::int32_t> parse_run(std::string_view run) {
  // The sign is taken without a branch: in a text, signs come as they come.
  const char first = run.empty() ? '\0' : run.front();
  const bool negative = first == '-';
  run.remove_prefix(negative || first == '+' ? 1 : 0);
  if (!run.empty() && run.front() == '$') {
    // A sign negates the pattern in 32 bits.
    const std::optional<std::uint32_t> pattern = hex_pattern(run.substr(1));
    if (!pattern) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? 0u - *pattern : *pattern);
  }
  if (run.empty()) {
    return std::nullopt;
  }
  // Up to 19 digits a 64-bit magnitude holds in any case; more of them are
  // only leading zeros when the number is in range.
  while (run.size() > 19 && run.front() == '0') {
    run.remove_prefix(1);
  }
  if (run.size() > 19) {
    return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  for (const char c : run) {
    const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
    if (digit > 9) {
      return std::nullopt;
    }
    magnitude = magnitude * 10 + digit;
  }
  // Only the low 40 bits are signed, which is all a magnitude in range has.
  const auto low = static_cast<std::int64_t>(magnitude & 0xFF'FFFF'FFFF);
  const std::int64_t value = negative ? -low : low;
  if (magnitude > 2147483648u || value > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// The advice for a text whose first line ends in a bare line feed, which is
// the usual reason why the second line's label is taken for a value.
std::string line_end_hint(const TextScanner& scanner, TextPosition position) {
  if (position.line >= 2 && scanner.first_line_ends_with_bare_lf()) {
    return " (the first line ends with a line feed alone; training texts need CR LF line ends)";
  }
  return "";
}

[[noreturn]] void stop_at_limit(const TextScanner& scanner, TextPosition position,
                                Location location, const std::string& what) {
  throw RuntimeError{RANGE_CHECK_ERROR, location,
                     where_in(scanner.name(), position) + what + line_end_hint(scanner, position)};
}

// A value outside the 16-bit range of the data model: stops the run under
// the strict policy, else is told as kept in its low 16 bits.
void value_outside_16_bits(TextScanner& scanner, LimitPolicy policy, TextWarnings& warnings,
                           std::int32_t value) {
  if (policy == LimitPolicy::strict) {
    stop_at_limit(scanner, scanner.value_position(), where::value_out_of_range,
                  std::to_string(value) + " is outside -32768 ... 32767");
  }
  warnings.add(TextWarning::Kind::value_wrapped, scanner, scanner.value_position(),
               std::to_string(value) +
                   " is outside -32768 ... 32767 and is kept as its low 16 bits, " +
                   std::to_string(static_cast<PatternValue>(value)));
}

// One value of a pattern: read_int, then the 16-bit range of the data model.
PatternValue read_value(TextScanner& scanner, LimitPolicy policy, TextWarnings& warnings) {
  const std::int32_t value = scanner.read_int();
  if (value < INT16_MIN || value > INT16_MAX) [[unlikely]] {
    value_outside_16_bits(scanner, policy, warnings, value);
  }
  // Keeps the low 16 bits, read as two's complement.
  return static_cast<PatternValue>(value);
}

// The text ended where pattern k still needed `missing` of its n values.
void values_missing(const TextScanner& text, TextWarnings& warnings, int k, int missing, int n) {
  warnings.add(TextWarning::Kind::values_missing, text, text.value_position(),
               "the text ends inside pattern " + std::to_string(k) + "; its missing values (" +
                   std::to_string(missing) + " of " + std::to_string(n) + ") read as 0");
}

// What a file other than a regular one or a directory is, in words.
std::string_view kind_in_words(FileKind kind) {
  switch (kind) {
    case FileKind::fifo:
      return "a FIFO";
    case FileKind::character_device:
      return "a character device";
    case FileKind::block_device:
      return "a block device";
    case FileKind::socket:
      return "a socket";
    default:
      return "a file of unknown kind";
  }
}

// The text is read twice and must read the same both times, so only a
// regular file will do: a FIFO would give pass 2 only what pass 1 left, a
// device may never end. A directory is left to fail at the first read, as
// it always has.
File only_regular(File text) {
  const FileKind kind = text.kind();
  if (kind != FileKind::regular && kind != FileKind::directory) {
    throw RuntimeError{ACCESS_DENIED, where::text_not_regular,
                       shown_text(text.name()) + ": is " + std::string(kind_in_words(kind)) +
                           ", not a regular file (the training text is read twice)"};
  }
  return text;
}

// A missing training text, with what may be wrong with the typed name.
File open_training_text(const FileNames& names, Location location) {
  try {
    return only_regular(File::open_read(names.text_name, location));
  } catch (RuntimeError& error) {
    if (!names.typed_hint.empty() &&
        (error.code == FILE_NOT_FOUND || error.code == PATH_NOT_FOUND)) {
      error.explanation += " (" + names.typed_hint + ")";
    }
    throw;
  }
}

// Stops before the store is created when its name leads to the training text
// itself (a symbolic or a hard link): creating it would truncate the text.
void refuse_store_over_text(const File& text, const FileNames& names) {
  refuse_output_over_text(text.identity(), names.text_name, names.store_name, where::store_is_text,
                          "creating the pattern store");
}

// What tells one state of a training text from another: the file, its size
// and the time of its last modification. Only a regular file has one.
struct TextVersion {
  dev_t device;
  ino_t inode;
  off_t size;
  std::int64_t modified_ns;
  friend bool operator==(const TextVersion&, const TextVersion&) = default;
};

std::optional<TextVersion> text_version(const std::string& name) {
  struct stat info {};
  if (name.find('\0') != std::string::npos || ::stat(name.c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return TextVersion{info.st_dev, info.st_ino, info.st_size,
                     std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// A stop for what the text holds (a value, a label, a limit) was found in
// bytes that may be no longer there, or never were all at once, when the
// text is not as pass 1 found it: the explanation says so, since the place
// it names may look fine now.
void tell_if_text_changed(RuntimeError& error, const std::string& name,
                          const std::optional<TextVersion>& first_seen) {
  const bool about_content = error.location.unit == where::value_not_a_number.unit &&
                             (error.code == INVALID_NUMBER || error.code == RANGE_CHECK_ERROR);
  if (about_content && first_seen && text_version(name) != first_seen) {
    error.explanation += " (the text changed while it was read)";
  }
}

std::vector<TextWarning> convert_passes(const FileNames& names, TrainingSet& set,
                                        LimitPolicy policy, PatternSink& sink,
                                        std::optional<TextVersion>& first_seen);

}  // namespace

void refuse_output_over_text(std::optional<FileIdentity> text, std::string_view text_name,
                             const std::string& output, Location location,
                             std::string_view writing) {
  if (text && identity_of(output) == text) {
    throw RuntimeError{ACCESS_DENIED, location,
                       shown_text(output) + ": is the training text " + shown_text(text_name) +
                           " itself, which " + std::string(writing) + " would erase"};
  }
}

std::optional<std::int32_t> parse_whole_number(std::string_view run) {
  return parse_run(run);
}

TextScanner::TextScanner(std::string_view text, std::string name)
    : name_(std::move(name)), text_(text) {}

TextScanner::TextScanner(File file) : name_(file.name()), file_(std::move(file)) {}

bool TextScanner::refill() {
  std::size_t got;
  if (file_) {
    got = file_->read_some(buffer_, where::text_read);
  } else {
    got = std::min(buffer_.size(), text_.size() - text_offset_);
    std::memcpy(buffer_.data(), text_.data() + text_offset_, got);
    text_offset_ += got;
  }
  next_ = 0;
  end_ = got;
  return got > 0;
}

void TextScanner::end_line(std::int64_t& line, std::int64_t& column) {
  if (line == 1) {
    bare_lf_first_line_ = previous_ != '\r';
    first_line_end_ = {line, column};
  }
  ++line;
  column = 1;
}

void TextScanner::advance() {
  const int c = std::to_integer<int>(buffer_[next_++]);
  if (c == '\n') {
    end_line(position_.line, position_.column);
  } else {
    ++position_.column;
  }
  previous_ = c;
}

int TextScanner::read_char() {
  const int c = peek();
  if (c < 0) {
    return END_OF_TEXT;
  }
  advance();
  return c;
}

bool TextScanner::seek_eoln() {
  for (;;) {
    const int c = peek();
    if (c < 0 || c == '\r' || c == END_OF_TEXT) {
      return true;
    }
    if (c > 32) {
      return false;
    }
    advance();
  }
}

bool TextScanner::seek_eof() {
  for (;;) {
    const int c = peek();
    if (c < 0 || c == END_OF_TEXT) {
      return true;
    }
    if (c > 32) {
      return false;
    }
    advance();
  }
}

bool TextScanner::seek_line_end() {
  for (;;) {
    const int c = peek();
    if (c < 0 || c == '\r' || c == '\n' || c == END_OF_TEXT) {
      return true;
    }
    if (c > 32) {
      return false;
    }
    advance();
  }
}

std::int32_t TextScanner::read_int() {
  // The position is counted in locals, read and written back field by
  // field: a copy of the whole position would read it wider than it was last
  // written, and wait for that write.
  std::int64_t line = position_.line;
  std::int64_t column = position_.column;
  int c;
  for (;;) {
    c = peek();
    if (!is_blank(c)) {
      break;
    }
    ++next_;
    if (c == '\n') {
      end_line(line, column);
    } else {
      ++column;
    }
    previous_ = c;
  }
  value_position_.line = line;
  value_position_.column = column;
  found_end_ = c < 0 || c == END_OF_TEXT;
  if (found_end_) {
    position_.line = line;
    position_.column = column;
    return 0;
  }
  // The run, which holds no line feed, where it stands in the buffer; when
  // the buffer ends inside it, its bytes are gathered across the refills.
  const char* const begin = reinterpret_cast<const char*>(buffer_.data()) + next_;
  const std::size_t length = run_length(begin, begin + (end_ - next_));
  next_ += length;
  column += static_cast<std::int64_t>(length);
  previous_ = static_cast<unsigned char>(begin[length - 1]);
  position_.line = line;
  position_.column = column;
  std::string_view run(begin, length);
  std::array<char, MAX_VALUE_TEXT + 1> gathered;
  if (next_ == end_) {
    run = gather_run(run, gathered);
  }
  const std::optional<std::int32_t> value =
      run.size() > MAX_VALUE_TEXT ? std::nullopt : parse_run(run);
  if (!value) [[unlikely]] {
    raise_not_a_number(run);
  }
  return *value;
}

void TextScanner::raise_not_a_number(std::string_view run) const {
  // A longer run may well be a whole number (zeros before a 1, say); it is
  // refused for its length alone.
  const bool too_long = run.size() > MAX_VALUE_TEXT;
  const std::string what = too_long ? " is too long: a value may have at most " +
                                          std::to_string(MAX_VALUE_TEXT) + " characters"
                                    : " is not a whole number";
  throw RuntimeError{INVALID_NUMBER, where::value_not_a_number,
                     where_in(name_, value_position_) +
                         quoted_run(run.substr(0, MAX_VALUE_TEXT), too_long) + what +
                         line_end_hint(*this, value_position_)};
}

std::string_view TextScanner::gather_run(std::string_view start,
                                         std::span<char, MAX_VALUE_TEXT + 1> gathered) {
  std::size_t count = std::min(start.size(), gathered.size());
  std::memcpy(gathered.data(), start.data(), count);
  while (next_ == end_ && !exhausted_ && refill()) {
    const char* const begin = reinterpret_cast<const char*>(buffer_.data());
    const std::size_t length = run_length(begin, begin + end_);
    if (length > 0) {
      next_ = length;
      position_.column += static_cast<std::int64_t>(length);
      previous_ = static_cast<unsigned char>(begin[length - 1]);
      const std::size_t keep = std::min(length, gathered.size() - count);
      std::memcpy(gathered.data() + count, begin, keep);
      count += keep;
    }
  }
  if (next_ == end_) {
    exhausted_ = true;
  }
  return {gathered.data(), count};
}

void TextScanner::close(Location location) {
  if (file_) {
    file_->close(location);
    file_.reset();
  }
}

void skip_label(TextScanner& scanner, LimitPolicy policy, std::string* label) {
  const TextPosition start = scanner.position();
  int length = 0;
  for (;;) {
    const bool at_end = scanner.at_physical_end();
    const int c = scanner.read_char();
    if (c == ' ' || c == '\t') {
      return;
    }
    if (label != nullptr && !at_end && label->size() < KEPT_LABEL) {
      *label += static_cast<char>(c);
    }
    if (policy == LimitPolicy::strict) {
      // At the physical end read_char keeps returning byte 26, so a label that
      // runs into the end is also one that grows too long.
      if (++length > MAX_LABEL) {
        stop_at_limit(scanner, start, where::label_too_long,
                      at_end ? "the label runs into the end of the text without a space or tab"
                             : "the label is longer than 5 characters");
      }
    } else if (at_end) {
      stop_at_limit(scanner, start, where::label_unterminated,
                    "the label runs into the end of the text without a space or tab");
    }
  }
}

void PatternSink::open_sink(const File& text, const FileNames& names) {
  if (store_ != nullptr) {
    refuse_store_over_text(text, names);
    if (later_) {
      refuse_output_over_text(text.identity(), names.text_name, later_->name, later_->location,
                              later_->writing);
    }
    store_->create_store(names.store_name, waiting_);
  }
}

void PatternSink::close_sink() {
  if (store_ != nullptr) {
    store_->close_store();
  }
}

std::vector<TextWarning> convert_training_text(const FileNames& names, TrainingSet& set,
                                               LimitPolicy policy) {
  PatternStore store(policy);
  PatternSink sink(store);
  return convert_training_text(names, set, policy, sink);
}

std::vector<TextWarning> convert_training_text(const FileNames& names, TrainingSet& set,
                                               LimitPolicy policy, PatternSink& sink) {
  std::optional<TextVersion> first_seen;
  try {
    return convert_passes(names, set, policy, sink, first_seen);
  } catch (RuntimeError& error) {
    tell_if_text_changed(error, names.text_name, first_seen);
    throw;
  }
}

namespace {

// The two passes; `first_seen` is the text as pass 1 opened it.
std::vector<TextWarning> convert_passes(const FileNames& names, TrainingSet& set,
                                        LimitPolicy policy, PatternSink& sink,
                                        std::optional<TextVersion>& first_seen) {
  TextWarnings warnings;

  // Pass 1: n is the number of values between the first label and the first
  // carriage return.
  int n = 0;
  {
    TextScanner text(open_training_text(names, where::text_open_first_pass));
    first_seen = text_version(names.text_name);
    skip_label(text, policy);
    // A label may take in an empty line before it; the values count from
    // the line where the label ends.
    const std::int64_t label_line = text.position().line;
    while (!text.seek_eoln()) {
      read_value(text, policy, warnings);  // only tested, then dropped
      ++n;
      if (n > MAX_COMPONENTS) {
        stop_at_limit(text, text.value_position(), where::too_many_components,
                      "the first line has more than 255 values");
      }
    }
    if (n == 0) {
      stop_at_limit(text, text.position(), where::no_components,
                    "the first line has no value after its label");
    }
    // Only a first line ended by a line feed alone lets pass 1 count values
    // of later lines than the label's.
    if (text.value_position().line > label_line) {
      warnings.add(TextWarning::Kind::first_line_runs_on, text, text.first_line_end(),
                   "the first line ends with a line feed alone, so its values run on into "
                   "the following lines and every pattern has " +
                       std::to_string(n) + " values (training texts need CR LF line ends)");
    }
  }

  // Pass 2: every pattern is a label and n values, the last one its target;
  // the sink gets the inputs and, in the target's place, the bias value 1.
  File text_file = open_training_text(names, where::text_open_second_pass);
  sink.open_sink(text_file, names);
  TextScanner text(std::move(text_file));
  std::string label;
  set.n = n;
  set.pattern_count = 0;
  // Reads value i (0-based) of the pattern being converted, telling when the
  // text has ended before it.
  auto next_value = [&](int i) {
    const PatternValue value = read_value(text, policy, warnings);
    if (text.found_end()) [[unlikely]] {
      values_missing(text, warnings, set.pattern_count + 1, n - i, n);
    }
    return value;
  };
  while (!text.seek_eof()) {
    if (set.pattern_count == MAX_PATTERNS) {
      stop_at_limit(text, text.position(), where::too_many_patterns,
                    "the text has more than 255 patterns");
    }
    label.clear();
    skip_label(text, policy, &label);
    sink.add_label(label);
    for (int i = 0; i < n - 1; ++i) {
      set.x[i] = next_value(i);
      sink.append_value(set.x[i]);
    }
    set.targets[set.pattern_count] = next_value(n - 1);
    set.x[n - 1] = 1;
    sink.append_value(1);
    ++set.pattern_count;
    // The blanks that seek_line_end passes are ones the next seek_eof would.
    if (!text.seek_line_end()) {
      warnings.add(TextWarning::Kind::pattern_shifted, text, text.position(),
                   "a pattern begins in the middle of a line, after the " + std::to_string(n) +
                       " values of pattern " + std::to_string(set.pattern_count) +
                       " (a line with more or fewer values than the first line shifts every "
                       "pattern after it)");
    }
  }
  sink.close_sink();
  text.close(where::text_close);
  return warnings.list();
}

}  // namespace

std::string warning_lines(std::string_view program, std::span<const TextWarning> warnings) {
  std::string lines;
  for (const TextWarning& warning : warnings) {
    lines += std::string(program) + ": " + warning.message + "\n";
  }
  return lines;
}

}  // namespace trainset
