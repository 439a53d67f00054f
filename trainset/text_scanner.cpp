/*
 * Turns a training text, from a file or from memory, into whole numbers and keeps the line and
 * column of each for messages. Both sources feed one buffer through refill; peek looks at the next
 * byte and advance consumes it, keeping the position in step. read_int skips blanks, gathers a run
 * with take_run and parses it. A run that fails is reported with its place and with hints drawn
 * from its own characters and from the first line's end.
 */
#include "trainset/text_scanner.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "system/runtime_error.h"
#include "system/shown_text.h"
#include "trainset/whole_number.h"

namespace trainers::trainset {
namespace {

// A run of a value as shown in an explanation: quoted, its bytes escaped,
// and "..." after them when the run went on.
std::string quoted_run(std::string_view run, bool cut) {
  std::string shown = system::quoted_text(run);
  if (cut) {
    // Goes in before the closing quote, which is the last character.
    shown.insert(shown.size() - 1, "...");
  }
  return shown;
}

// A decimal such as 5.1 or -0.25, with digits on at least one side of its
// one dot: told how to make it whole, by the power of ten its decimals need.
std::string decimal_hint(std::string_view run) {
  const std::size_t sign = !run.empty() && (run[0] == '+' || run[0] == '-') ? 1 : 0;
  const std::string_view number = run.substr(sign);
  const std::size_t dot = number.find('.');
  // A lone dot, a second dot or any other character, as in 1.2.3 or 1e5, gets no hint.
  if (dot == std::string_view::npos || number.size() < 2 ||
      number.find_first_not_of("0123456789.") != std::string_view::npos ||
      number.find('.', dot + 1) != std::string_view::npos) {
    return "";
  }
  std::string whole = std::string(number.substr(0, dot)) + std::string(number.substr(dot + 1));
  // Drops leading zeros but keeps the last digit: 025 becomes 25, and for 000 the search gives
  // npos, so the minimum leaves one 0.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  if (run[0] == '-' && whole != "0") {
    whole.insert(0, "-");
  }
  // One zero for each digit after the dot: -0.25 has two, so it is shown multiplied by 100 as -25.
  const std::string factor = "1" + std::string(number.size() - dot - 1, '0');
  return " (values are whole numbers: multiply every value of an input by the same power of "
         "ten, " +
         std::string(run) + " by " + factor + " as " + whole + ")";
}

}  // namespace

std::string separator_hint(std::string_view run) {
  // Commas are looked for first, so a run with both separators is told about commas.
  for (const char separator : {',', ';'}) {
    if (run.find(separator) != std::string_view::npos) {
      return std::string(" (values are separated by blanks: spaces, tabs or line ends, not ") +
             (separator == ',' ? "commas" : "semicolons") + ")";
    }
  }
  return "";
}

std::string where_in(const std::string& name, TextPosition position) {
  return system::shown_text(name) + ":" + std::to_string(position.line) + ":" +
         std::to_string(position.column) + ": ";
}

std::string line_end_hint(const TextScanner& scanner, TextPosition position) {
  // A value on the first line gets no hint, because that line's end comes after it.
  if (scanner.first_line_ends_with_bare_lf() && position.line > scanner.first_line_end().line) {
    return " (the first line ends with a line feed alone; training texts need CR LF line ends)";
  }
  return "";
}

TextScanner::TextScanner(std::string_view text, std::string name)
    : name_(std::move(name)), text_(text) {}

// name_ has to be declared before file_ in the class: members are initialized in declaration
// order, and the name is read before the file is moved from.
TextScanner::TextScanner(system::File file) : name_(file.name()), file_(std::move(file)) {}

// Overwrites the whole buffer, so it may be called only when every byte in it has been consumed. A
// count of 0 means the end for either source.
bool TextScanner::refill() {
  std::size_t got;
  if (file_) {
    got = file_->read_some(buffer_, system::where::text_read);
  } else {
    got = std::min(buffer_.size(), text_.size() - text_offset_);
    std::memcpy(buffer_.data(), text_.data() + text_offset_, got);
    text_offset_ += got;
  }
  next_ = 0;
  end_ = got;
  return got > 0;
}

// Needs an unread byte in the buffer, so callers peek first.
void TextScanner::advance() {
  const int c = std::to_integer<int>(buffer_[next_++]);
  if (c == '\n') {
    // Empty lines before the first pattern do not count as its line.
    if (text_seen_ && !first_line_ended_) {
      first_line_ended_ = true;
      // previous_ still holds the byte before this line feed; it is updated only at the end of the
      // method.
      bare_lf_first_line_ = previous_ != '\r';
      first_line_end_ = position_;
    }
    ++position_.line;
    position_.column = 1;
  } else {
    ++position_.column;
    // Blanks and control characters move the column but do not count as text.
    text_seen_ = text_seen_ || c > 32;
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

bool TextScanner::seek_past_blanks(SeekStops stops) {
  for (;;) {
    const int c = peek();
    // The stopping byte is not consumed, so asking again gives the same answer. A byte equal to
    // END_OF_TEXT stops the scan just as the real end does.
    if (c < 0 || c == END_OF_TEXT || (c == '\r' && stops.carriage_return) ||
        (c == '\n' && stops.line_feed)) {
      return true;
    }
    if (c > 32) {
      return false;
    }
    advance();
  }
}

std::int32_t TextScanner::read_int() {
  found_end_ = seek_eof();
  value_position_ = position_;
  if (found_end_) {
    // 0 is also a valid value; only found_end_ tells the two apart.
    return 0;
  }
  // One place more than a value may have, so that a run over the limit shows by its size.
  std::array<char, MAX_VALUE_TEXT + 1> gathered;
  const std::string_view run = take_run(gathered);
  const std::optional<std::int32_t> value =
      run.size() > MAX_VALUE_TEXT ? std::nullopt : parse_whole_number(run);
  if (!value) [[unlikely]] {
    refused_run_ = run.substr(0, MAX_VALUE_TEXT);
    raise_not_a_number(run);
  }
  return *value;
}

// Consumes the whole run even when only its beginning fits, so the next read starts after it. The
// result points into the caller's array.
std::string_view TextScanner::take_run(std::span<char, MAX_VALUE_TEXT + 1> gathered) {
  std::size_t count = 0;
  for (int c = peek(); c > 32; c = peek()) {
    if (count < gathered.size()) {
      gathered[count++] = static_cast<char>(c);
    }
    advance();
  }
  return {gathered.data(), count};
}

TextScanner::LineRest TextScanner::take_rest_of_line() {
  LineRest rest;
  std::array<char, MAX_VALUE_TEXT + 1> gathered;
  while (!seek_eoln()) {
    const std::string_view run = take_run(gathered);
    // The length is tested first, so the cut beginning of a longer run is never taken for a
    // number.
    if (run.size() <= MAX_VALUE_TEXT && parse_whole_number(run)) {
      ++rest.numbers;
    } else {
      ++rest.others;
    }
  }
  return rest;
}

void TextScanner::raise_not_a_number(std::string_view run) const {
  // A longer run may well be a whole number (zeros before a 1, say); it is
  // refused for its length alone.
  const bool too_long = run.size() > MAX_VALUE_TEXT;
  const std::string what = too_long ? " is too long: a value may have at most " +
                                          std::to_string(MAX_VALUE_TEXT) + " characters"
                                    : " is not a whole number";
  // The separator and decimal hints cannot both appear, since decimal_hint turns down a run with a
  // comma or semicolon.
  throw system::RuntimeError{
      system::INVALID_NUMBER, system::where::value_not_a_number,
      where_in(name_, value_position_) + quoted_run(run.substr(0, MAX_VALUE_TEXT), too_long) +
          what + separator_hint(run) + decimal_hint(run) + line_end_hint(*this, value_position_)};
}

void TextScanner::close(system::Location location) {
  // Does nothing for a text in memory or after an earlier close.
  if (file_) {
    file_->close(location);
    file_.reset();
  }
}

}  // namespace trainers::trainset
