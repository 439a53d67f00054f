#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "system/os_file.h"

namespace trainers::trainset {

// Byte 26 (Ctrl-Z) ends the text wherever a value or a pattern may begin.
inline constexpr int END_OF_TEXT = 26;
// Runs of bytes longer than this are no value of the format.
inline constexpr std::size_t MAX_VALUE_TEXT = 32;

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
  explicit TextScanner(system::File file);

  // Returns the next byte and moves past it (a byte 26 standing in the text
  // included); at the physical end returns END_OF_TEXT and does not move.
  int read_char();
  // True when the next read_char meets the physical end.
  bool at_physical_end() { return peek() < 0; }
  // Moves past blanks other than carriage return. True at a carriage return,
  // a byte 26 or the physical end; false at a byte above 32 (not consumed).
  bool seek_eoln() { return seek_past_blanks({.carriage_return = true}); }
  // Moves past all blanks. True at a byte 26 or the physical end, false at a
  // byte above 32 (not consumed).
  bool seek_eof() { return seek_past_blanks({}); }
  // Moves past blanks other than carriage return and line feed. True at a
  // carriage return, a line feed, a byte 26 or the physical end; false at a
  // byte above 32 (not consumed).
  bool seek_line_end() { return seek_past_blanks({.carriage_return = true, .line_feed = true}); }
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
  // True when the first line that holds a byte above 32 (the first pattern's
  // line, after any empty lines) ended with a line feed not preceded by a
  // carriage return.
  bool first_line_ends_with_bare_lf() const { return bare_lf_first_line_; }
  // Where the line feed that ended that line stood, once it was read.
  TextPosition first_line_end() const { return first_line_end_; }
  const std::string& name() const { return name_; }
  // The run the last read_int refused as no whole number, as far as
  // MAX_VALUE_TEXT bytes of it.
  const std::string& refused_run() const { return refused_run_; }

  // The runs that are left on the line, up to a carriage return, a byte 26
  // or the physical end, moved past: how many are whole numbers and how
  // many are not. For what an explanation makes of a refused value.
  struct LineRest {
    int numbers = 0;
    int others = 0;
  };
  LineRest take_rest_of_line();

  // Closes a scanner over a file; a failure is reported like any other.
  void close(system::Location location);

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
  bool refill();
  // The blanks that a seek stops at, besides which it stops at a byte 26
  // and at the physical end.
  struct SeekStops {
    bool carriage_return = false;
    bool line_feed = false;
  };
  // The loop of seek_eoln, seek_eof and seek_line_end: moves past blanks
  // other than those in `stops`. True at a blank in `stops`, a byte 26 or the
  // physical end; false at a byte above 32 (not consumed).
  bool seek_past_blanks(SeekStops stops);
  // Moves past the run of bytes above 32 that starts at the next byte, and
  // returns it as far as `gathered` holds it: a run longer than
  // MAX_VALUE_TEXT shows as longer, but may be cut.
  std::string_view take_run(std::span<char, MAX_VALUE_TEXT + 1> gathered);
  // Stops with code 106 for the run read at value_position_.
  [[noreturn]] void raise_not_a_number(std::string_view run) const;

  std::string name_;
  std::optional<system::File> file_;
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
  bool text_seen_ = false;  // a byte above 32 was read
  std::string refused_run_;
  bool first_line_ended_ = false;  // the line feed after it was read
  bool found_end_ = false;
  int previous_ = -1;
};

// "name:line:column: ", which begins every explanation and warning about a
// place in the text `name`; the name is escaped (shown_text).
std::string where_in(const std::string& name, TextPosition position);

// The advice added to a stop at `position`, after the first line, when the
// first line ended in a bare line feed, the usual reason why the second
// line's label is taken for a value; empty otherwise.
std::string line_end_hint(const TextScanner& scanner, TextPosition position);

// The advice added to a stop for `run`, a value or a label, when it holds a
// comma or a semicolon, the separators of CSV files; empty otherwise.
std::string separator_hint(std::string_view run);

}  // namespace trainers::trainset
