#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/os_file.h"
#include "trainset/file_names.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"

namespace trainset {

// Byte 26 (Ctrl-Z) ends the text wherever a value or a pattern may begin.
inline constexpr int END_OF_TEXT = 26;
// Labels longer than this are beyond the data model.
inline constexpr int MAX_LABEL = 5;
// Runs of bytes longer than this are no value of the format.
inline constexpr std::size_t MAX_VALUE_TEXT = 32;

// Reads `run`, a run of bytes above 32, as a whole number: an optional "+" or
// "-", then either decimal digits or "$" and at most eight significant
// hexadecimal digits, a 32-bit two's-complement pattern that the sign
// negates. Returns nothing for any other run and for a decimal number outside
// the 32-bit range.
std::optional<std::int32_t> parse_whole_number(std::string_view run);

// A place in a training text: 1-based line (lines counted by line feeds) and
// 1-based column (bytes since the last line feed).
// Both count in 64 bits, so texts of any size are counted right.
struct TextPosition {
  std::int64_t line = 1;
  std::int64_t column = 1;
  friend bool operator==(TextPosition, TextPosition) = default;
};

// The reading primitives over one training text, either a string (for tests)
// or a file read through a bounded buffer.
//
// A blank is any byte 0 ... 32 other than 26.
class TextScanner {
 public:
  TextScanner(std::string_view text, std::string name);
  explicit TextScanner(File file);

  // Returns the next byte and moves past it (a byte 26 standing in the text
  // included); at the physical end returns END_OF_TEXT and does not move.
  int read_char();
  // True when the next read_char meets the physical end.
  bool at_physical_end() { return peek() < 0; }
  // Moves past blanks other than carriage return. True at a carriage return,
  // a byte 26 or the physical end; false at a byte above 32 (not consumed).
  bool seek_eoln();
  // Moves past all blanks. True at a byte 26 or the physical end, false at a
  // byte above 32 (not consumed).
  bool seek_eof();
  // Moves past blanks other than carriage return and line feed. True at a
  // carriage return, a line feed, a byte 26 or the physical end; false at a
  // byte above 32 (not consumed).
  bool seek_line_end();
  // Moves past blanks and reads the run of bytes above 32 that follows as a
  // whole number (parse_whole_number). At a byte 26 or the physical end
  // returns 0. A run that is no such number, or longer than MAX_VALUE_TEXT
  // bytes, stops with code 106; the explanation tells which.
  std::int32_t read_int();

  // Where the next byte stands.
  TextPosition position() const { return position_; }
  // True when the last read_int met the end of the text instead of a value.
  bool found_end() const { return found_end_; }
  // Where the run read by the last read_int began.
  TextPosition value_position() const { return value_position_; }
  // True when the first line ended with a line feed not preceded by a
  // carriage return.
  bool first_line_ends_with_bare_lf() const { return bare_lf_first_line_; }
  // Where the line feed that ended the first line stood, once it was read.
  TextPosition first_line_end() const { return first_line_end_; }
  const std::string& name() const { return name_; }

  // Closes a scanner over a file; a failure is reported like any other.
  void close(Location location);

  // How much of the text is read at once.
  static constexpr std::size_t READ_BUFFER = 8192;

 private:
  // The next byte (0 ... 255), or -1 at the physical end.
  int peek() {
    if (next_ == end_ && (exhausted_ || !refill())) {
      exhausted_ = true;
      return -1;
    }
    return std::to_integer<int>(buffer_[next_]);
  }
  // Moves past the byte that peek returned.
  void advance();
  // Counts a line feed read at line:column, which ends that line.
  void end_line(std::int64_t& line, std::int64_t& column);
  bool refill();
  // For a run that the buffer ends in: `start`, its bytes in the buffer,
  // and what follows it after refills, moved past and gathered into
  // `gathered` as far as it holds them. A run longer than MAX_VALUE_TEXT
  // shows as longer, but may be cut.
  std::string_view gather_run(std::string_view start, std::span<char, MAX_VALUE_TEXT + 1> gathered);
  // Stops with code 106 for the run read at value_position_.
  [[noreturn]] void raise_not_a_number(std::string_view run) const;

  std::string name_;
  std::optional<File> file_;
  std::string text_;             // the whole text when scanning a string
  std::size_t text_offset_ = 0;  // how much of text_ went into the buffer
  std::array<std::byte, READ_BUFFER> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool exhausted_ = false;  // the physical end was met; nothing more is read
  TextPosition position_;
  TextPosition value_position_;
  bool bare_lf_first_line_ = false;
  TextPosition first_line_end_;
  bool found_end_ = false;
  int previous_ = -1;
};

// How much of a label skip_label keeps when asked to.
inline constexpr std::size_t KEPT_LABEL = 16;

// Reads bytes until it has read a space or a tab (consumed); the bytes before
// it are the label, and their first KEPT_LABEL go into `label` when it is
// given. Under LimitPolicy::strict a sixth label byte stops with code 201;
// under LimitPolicy::lenient labels of any length are skipped and meeting the
// physical end inside one stops with code 201.
void skip_label(TextScanner& scanner, LimitPolicy policy, std::string* label = nullptr);

// Something the conversion read as the format says, although the text most
// likely means something else. It does not stop the run.
struct TextWarning {
  enum class Kind {
    first_line_runs_on,  // the first line ended by a line feed alone, and values beyond it counted
    pattern_shifted,     // a pattern begins in the middle of a line
    values_missing,      // the text ends inside a pattern, its missing values read as 0
    value_wrapped,       // a value outside 16 bits kept as its low 16 bits (lenient policy)
  };
  Kind kind;
  // "name:line:column: warning: ..." in plain words, names and tokens escaped.
  std::string message;
};

// Stops with code 5 at `location` when the file `output` leads to the
// training text `text_name`, whose identity is `text` (nothing when unknown):
// `writing` it ("creating the pattern store") would erase the text, which a
// run only ever reads.
void refuse_output_over_text(std::optional<FileIdentity> text, std::string_view text_name,
                             const std::string& output, Location location,
                             std::string_view writing);

// A file that a trainer writes after training and that must not be the
// training text any more than the store: its name, the location of the check
// that refuses it, and what writing it is called in the explanation.
struct LaterOutput {
  std::string name;
  Location location;
  std::string writing;  // "writing the result"
};

// Where pass 2 of the conversion puts the patterns: the trainers' pattern
// store, or vectors in memory. A plain class rather than an interface, so
// that a value costs one test of which it is.
class PatternSink {
 public:
  // The pattern store, created once pass 2 has opened the text;
  // `waiting` is passed on to PatternStore::create_store. `later`, when
  // given, is refused as the store is, before the store is created.
  explicit PatternSink(PatternStore& store, std::function<void()> waiting = {},
                       std::optional<LaterOutput> later = std::nullopt)
      : store_(&store), waiting_(std::move(waiting)), later_(std::move(later)) {}
  // Every value appended to `values`, every label (its first KEPT_LABEL
  // bytes) to `labels`.
  PatternSink(std::vector<PatternValue>& values, std::vector<std::string>& labels)
      : values_(&values), labels_(&labels) {}

  // Pass 2 has opened `text`, the training text of `names`, and is about to
  // read the first pattern: a store sink creates names.store_name, unless
  // that name or the later output leads to the text itself (code 5).
  void open_sink(const File& text, const FileNames& names);
  // The label of the next pattern.
  void add_label(std::string_view label) {
    if (labels_ != nullptr) {
      labels_->emplace_back(label);
    }
  }
  // The next value: n per pattern, its inputs in text order, then the bias value 1.
  void append_value(PatternValue v) {
    if (store_ != nullptr) {
      store_->append_value(v);
    } else {
      values_->push_back(v);
    }
  }
  // Pass 2 has read the last pattern; the text is still open.
  void close_sink();

 private:
  PatternStore* store_ = nullptr;
  std::function<void()> waiting_;
  std::optional<LaterOutput> later_;
  std::vector<PatternValue>* values_ = nullptr;
  std::vector<std::string>* labels_ = nullptr;
};

// Reads the training text `names.text_name` into `sink` and fills set.n,
// set.pattern_count and set.targets, as below; names.store_name is used only
// by a store sink.
std::vector<TextWarning> convert_training_text(const FileNames& names, TrainingSet& set,
                                               LimitPolicy policy, PatternSink& sink);

// Converts the training text `names.text_name` into the pattern store
// `names.store_name` and fills set.n, set.pattern_count and set.targets.
// Pass 1 counts the values of the first line, which fixes n; pass 2 stores
// every pattern's inputs followed by the bias value 1 and keeps its target.
// The text must be a regular file, as it is read twice: anything else but a
// directory (a FIFO, a device) stops with code 5 before pass 1 reads it.
// Before creating the store, stops with code 5 when the store name leads to
// the training text itself. Returns the warnings, at most one of each kind
// (the first found), in the order found. The store's lock (see
// PatternStore::create_store) ends with the conversion.
std::vector<TextWarning> convert_training_text(const FileNames& names, TrainingSet& set,
                                               LimitPolicy policy);

// The warnings as lines for standard error, each "program: message".
std::string warning_lines(std::string_view program, std::span<const TextWarning> warnings);

}  // namespace trainset
