#include "trainset/training_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "system/shown_text.h"
#include "trainset/pattern_store.h"
#include "trainset/whole_number.h"

namespace trainers::trainset {
namespace {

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
  // Tells the warning of `kind` anew, where it was found: of `count`
  // patterns, the first few `named`.
  void retell(TextWarning::Kind kind, std::string message, int count, std::string named) {
    for (TextWarning& warning : list_) {
      if (warning.kind == kind) {
        warning.message = std::move(message);
        warning.count = count;
        warning.named = std::move(named);
      }
    }
  }
  const std::vector<TextWarning>& list() const { return list_; }

 private:
  std::vector<TextWarning> list_;
};

[[noreturn]] void stop_at_limit(const TextScanner& scanner, TextPosition position,
                                system::Location location, const std::string& what) {
  throw system::RuntimeError{
      system::RANGE_CHECK_ERROR, location,
      where_in(scanner.name(), position) + what + line_end_hint(scanner, position)};
}

// A value outside the 16-bit range of the data model: stops the run under
// the strict policy, else is told as kept in its low 16 bits.
void value_outside_16_bits(TextScanner& scanner, LimitPolicy policy, TextWarnings& warnings,
                           std::int32_t value) {
  if (policy == LimitPolicy::strict) {
    stop_at_limit(scanner, scanner.value_position(), system::where::value_out_of_range,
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

// The text ended where pattern k still needed `missing` of its n values;
// `last` is where its last byte stands, label or value.
void values_missing(const TextScanner& text, TextWarnings& warnings, TextPosition last, int k,
                    int missing, int n) {
  warnings.add(TextWarning::Kind::values_missing, text, last,
               "the text ends inside pattern " + std::to_string(k) + "; its missing values (" +
                   std::to_string(missing) + " of " + std::to_string(n) + ") read as 0");
}

// The text is read twice and must read the same both times, so only a
// regular file will do: a FIFO would give pass 2 only what pass 1 left, a
// device may never end. A directory is left to fail at the first read, as
// it always has.
system::File only_regular(system::File text) {
  const system::FileKind kind = text.kind();
  if (kind != system::FileKind::regular && kind != system::FileKind::directory) {
    throw system::RuntimeError{system::ACCESS_DENIED, system::where::text_not_regular,
                               system::shown_text(text.name()) + ": is " +
                                   std::string(system::kind_in_words(kind)) +
                                   ", not a regular file (the training text is read twice)"};
  }
  return text;
}

// A missing training text, with what may be wrong with the typed name. A
// name that opening itself fails on (a socket, a link to /dev/tty without
// a terminal) is told by its kind, as any file that is not a regular one.
system::File open_training_text(const TextName& text, system::Location location) {
  try {
    return only_regular(system::File::open_read(text.name, location));
  } catch (system::RuntimeError& error) {
    if (error.location == location) {
      const std::optional<system::FileKind> kind = system::kind_of(text.name);
      if (kind && *kind != system::FileKind::regular && *kind != system::FileKind::directory) {
        throw system::RuntimeError{system::ACCESS_DENIED, system::where::text_not_regular,
                                   system::shown_text(text.name) + ": is " +
                                       std::string(system::kind_in_words(*kind)) +
                                       ", not a regular file (the training text is read twice)"};
      }
    }
    if (!text.typed_hint.empty() &&
        (error.code == system::FILE_NOT_FOUND || error.code == system::PATH_NOT_FOUND)) {
      error.explanation += " (" + text.typed_hint + ")";
    }
    throw;
  }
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
void tell_if_text_changed(system::RuntimeError& error, const std::string& name,
                          const std::optional<TextVersion>& first_seen) {
  const bool about_content =
      error.location.unit == system::where::value_not_a_number.unit &&
      (error.code == system::INVALID_NUMBER || error.code == system::RANGE_CHECK_ERROR);
  if (about_content && first_seen && text_version(name) != first_seen) {
    error.explanation += " (the text changed while it was read)";
  }
}

// What a first line that begins with a blank, and yet has whole numbers
// after it, makes of every pattern.
std::string first_label_empty_words(int n) {
  return "the first line begins with a blank, so its label is empty and every pattern has " +
         std::to_string(n) + " values, the first word after the blank included";
}

// What a word right after a label that begins with a letter most likely
// is: with whole numbers after it on the line, the second word of a label
// that holds a blank (Iris setosa 5 3 1); on the first line, with other
// words but no number, a column's name in a header row (name x1 x2 t).
std::string first_word_hint(TextScanner& text, const std::string& label, LimitPolicy policy,
                            bool first_line) {
  const std::string word = text.refused_run();
  if (word.empty() || std::isalpha(static_cast<unsigned char>(word[0])) == 0) {
    return "";
  }
  TextScanner::LineRest rest;
  try {
    rest = text.take_rest_of_line();
  } catch (const system::RuntimeError&) {
    return "";  // the stop already found is the one told
  }
  if (rest.numbers > 0) {
    return " (a label ends at its first blank, so " + system::quoted_text(label) +
           " is the label and " + system::quoted_text(word) +
           " was read as a value; a label is one word" +
           (policy == LimitPolicy::strict
                ? std::string(" of at most 5 characters")
                : ", such as " + system::quoted_text(label + "_" + word)) +
           ")";
  }
  if (!first_line || rest.others == 0) {
    return "";
  }
  return " (the first line looks like column names, a header row; a training text begins "
         "with its first pattern, so leave the header out)";
}

// Pass 1: n is the number of values between the first label and the first
// carriage return. `first_seen` is the text as this pass opened it.
int count_components(const TextName& name, LimitPolicy policy, TextWarnings& warnings,
                     std::optional<TextVersion>& first_seen) {
  TextScanner text(open_training_text(name, system::where::text_open_first_pass));
  first_seen = text_version(name.name);
  std::string label;
  skip_label(text, policy, &label);
  // A space or tab at the very start ends an empty label: whatever follows
  // on the line, the label meant included, is read as values.
  const bool label_empty = label.empty();
  // A label may take in an empty line before it; the values count from the
  // line where the label ends.
  const std::int64_t label_line = text.position().line;
  int n = 0;
  while (!text.seek_eoln()) {
    try {
      read_value(text, policy, warnings);  // only tested, then dropped
    } catch (system::RuntimeError& error) {
      if (label_empty && n == 0 && error.code == system::INVALID_NUMBER) {
        error.explanation +=
            " (the first line begins with a blank, so its label is empty and what follows is "
            "read as values; a line begins with its label)";
      } else if (n == 0 && error.code == system::INVALID_NUMBER) {
        error.explanation += first_word_hint(text, label, policy, true);
      }
      throw;
    }
    ++n;
    if (n > MAX_COMPONENTS) {
      stop_at_limit(text, text.value_position(), system::where::too_many_components,
                    "the first line has more than 255 values");
    }
  }
  if (n == 0) {
    stop_at_limit(text, text.position(), system::where::no_components,
                  "the first line has no value after its label");
  }
  if (label_empty) {
    warnings.add(TextWarning::Kind::first_label_empty, text, TextPosition{},
                 first_label_empty_words(n) + " (a line begins with its label)");
  }
  // Only a first line ended by a line feed alone lets pass 1 count values of
  // later lines than the label's.
  if (text.value_position().line > label_line) {
    warnings.add(TextWarning::Kind::first_line_runs_on, text, text.first_line_end(),
                 "the first line ends with a line feed alone, so its values run on into the "
                 "following lines and every pattern has " +
                     std::to_string(n) + " values (training texts need CR LF line ends)");
  }
  return n;
}

// What a stop for a value that begins a line most likely means when the
// pattern being read began on an earlier line: that pattern's lines, from
// `first_line` to `last_line`, hold only `values` of the n values of a
// pattern, and the next line's label was read as one of them.
std::string label_read_as_value(std::int64_t first_line, std::int64_t last_line, int values, int n,
                                std::int64_t label_line) {
  const std::string lines =
      first_line == last_line
          ? "line " + std::to_string(first_line) + " has "
          : "lines " + std::to_string(first_line) + " to " + std::to_string(last_line) + " have ";
  return " (" + lines + std::to_string(values) + (values == 1 ? " value" : " values") +
         " where the first line has " + std::to_string(n) + ", so the label that begins line " +
         std::to_string(label_line) + " was read as a value)";
}

// Pass 2: every pattern is a label and n values, the last one its target;
// the sink gets the label, the inputs and, in the target's place, the bias
// value 1. `first_seen` is the text as pass 1 opened it.
void read_patterns(const TextName& name, TrainingSet& set, LimitPolicy policy, PatternSink& sink,
                   TextWarnings& warnings, const std::optional<TextVersion>& first_seen) {
  system::File text_file = open_training_text(name, system::where::text_open_second_pass);
  sink.open_sink(text_file);
  TextScanner text(std::move(text_file));
  const int n = set.n;
  set.pattern_count = 0;
  // The pattern being converted: the line its label begins on, and where its
  // last byte so far, label or value, ends.
  std::int64_t pattern_line = 1;
  TextPosition last_end;
  // Reads value i (0-based) of the pattern being converted, telling when the
  // text has ended before it.
  // The label of the pattern being converted, as far as it is kept.
  std::string label;
  auto next_value = [&](int i) {
    PatternValue value;
    try {
      value = read_value(text, policy, warnings);
    } catch (system::RuntimeError& error) {
      // A run that begins a line where the pattern still needs values is
      // most likely the next label, after a line with too few values; but
      // not when the first line, which fixed n, is not what pass 1 read.
      if (error.code == system::INVALID_NUMBER && text.value_position().line > last_end.line &&
          !text.first_line_ends_with_bare_lf() && text_version(name.name) == first_seen) {
        error.explanation +=
            warnings.has(TextWarning::Kind::first_label_empty)
                ? " (" + first_label_empty_words(n) + "; a line begins with its label)"
                : label_read_as_value(pattern_line, last_end.line, i, n,
                                      text.value_position().line);
      } else if (error.code == system::INVALID_NUMBER && i == 0 &&
                 text.value_position().line == last_end.line) {
        error.explanation += first_word_hint(text, label, policy, false);
      }
      throw;
    }
    if (text.found_end()) [[unlikely]] {
      values_missing(text, warnings, last_end, set.pattern_count + 1, n - i, n);
    } else {
      last_end = text.position();
    }
    return value;
  };
  // The targets neither 0 nor 1: how many, where the first stands and what
  // it is, and the first few patterns.
  int odd_targets = 0;
  TextPosition first_odd;
  PatternValue first_odd_target = 0;
  std::vector<std::pair<int, std::string>> odd_named;
  // Whether every label so far is a whole number, and where the first began.
  bool labels_are_numbers = true;
  TextPosition first_label;
  // The first line that holds more than n values, where it shifts the
  // patterns after it; 0 while none does.
  std::int64_t longer_line = 0;
  while (!text.seek_eof()) {
    if (set.pattern_count == MAX_PATTERNS) {
      stop_at_limit(text, text.position(), system::where::too_many_patterns,
                    "the text has more than 255 patterns");
    }
    if (set.pattern_count == 0) {
      first_label = text.position();
    }
    pattern_line = text.position().line;
    label.clear();
    try {
      skip_label(text, policy, &label);
    } catch (system::RuntimeError& error) {
      // Values read as labels: most likely the first line, which set n, is
      // shorter than the lines after it.
      if (longer_line > 0) {
        error.explanation +=
            " (the first line has " + std::to_string(n) + (n == 1 ? " value" : " values") +
            ", which set the count for every pattern; line " + std::to_string(longer_line) +
            " holds more, so the patterns after it are read shifted)";
      }
      throw;
    }
    last_end = text.position();
    labels_are_numbers = labels_are_numbers && parse_whole_number(label).has_value();
    sink.add_label(label);
    for (int i = 0; i < n - 1; ++i) {
      set.x[i] = next_value(i);
      sink.append_value(set.x[i]);
    }
    const PatternValue target = next_value(n - 1);
    // Once the patterns are shifted, what is read as a target mostly is not one.
    if (target != 0 && target != 1 && !warnings.has(TextWarning::Kind::pattern_shifted)) {
      if (odd_targets == 0) {
        first_odd = text.value_position();
        first_odd_target = target;
        warnings.add(TextWarning::Kind::target_not_0_or_1, text, first_odd,
                     "the target " + std::to_string(target) + " of pattern " +
                         std::to_string(set.pattern_count + 1) + " is neither 0 nor 1");
      }
      if (odd_named.size() < NAMED_PATTERNS) {
        odd_named.emplace_back(set.pattern_count + 1, label);
      }
      ++odd_targets;
    }
    set.targets[set.pattern_count] = target;
    set.x[n - 1] = 1;
    sink.append_value(1);
    ++set.pattern_count;
    // The blanks that seek_line_end passes are ones the next seek_eof would.
    if (!text.seek_line_end()) {
      if (!warnings.has(TextWarning::Kind::pattern_shifted) &&
          text.position().line == pattern_line) {
        longer_line = pattern_line;
      }
      warnings.add(TextWarning::Kind::pattern_shifted, text, text.position(),
                   "a pattern begins in the middle of a line, after the " + std::to_string(n) +
                       " values of pattern " + std::to_string(set.pattern_count) +
                       " (a line with more or fewer values than the first line shifts every "
                       "pattern after it)");
    }
  }
  // With more than one, the warning tells how many, where the first stands.
  if (odd_targets > 1) {
    warnings.retell(TextWarning::Kind::target_not_0_or_1,
                    where_in(text.name(), first_odd) + "warning: " + std::to_string(odd_targets) +
                        " patterns have a target neither 0 nor 1 (the first is " +
                        std::to_string(first_odd_target) + ")",
                    odd_targets, named_patterns(odd_named, static_cast<std::size_t>(odd_targets)));
  }
  // Told only when the lines were read as lines: a first line that runs on,
  // or begins with a blank, has its own warning.
  if (set.pattern_count > 0 && labels_are_numbers &&
      !warnings.has(TextWarning::Kind::first_line_runs_on) &&
      !warnings.has(TextWarning::Kind::first_label_empty)) {
    warnings.add(TextWarning::Kind::labels_are_numbers, text, first_label,
                 "every label is a whole number, so the first number of each line is read as "
                 "its label, not as a value, and every pattern has " +
                     std::to_string(n) + " values (a line begins with its label)");
  }
  sink.close_sink();
  text.close(system::where::text_close);
}

}  // namespace

void refuse_output_over_text(std::optional<system::FileIdentity> text, std::string_view text_name,
                             const std::string& output, system::Location location,
                             std::string_view writing) {
  if (text && system::identity_of(output) == text) {
    throw system::RuntimeError{system::ACCESS_DENIED, location,
                               system::shown_text(output) + ": is the training text " +
                                   system::shown_text(text_name) + " itself, which " +
                                   std::string(writing) + " would erase"};
  }
}

void skip_label(TextScanner& scanner, LimitPolicy policy, std::string* label) {
  const TextPosition start = scanner.position();
  int length = 0;
  // A comma or semicolon in a label that is too long says the text is CSV.
  std::string separator;
  for (;;) {
    const bool at_end = scanner.at_physical_end();
    const int c = scanner.read_char();
    if (c == ' ' || c == '\t') {
      return;
    }
    if (label != nullptr && !at_end && label->size() < KEPT_LABEL) {
      *label += static_cast<char>(c);
    }
    if ((c == ',' || c == ';') && !at_end && separator.empty()) {
      separator = static_cast<char>(c);
    }
    if (policy == LimitPolicy::strict) {
      // At the physical end read_char keeps returning byte 26, so a label that
      // runs into the end is also one that grows too long.
      if (++length > MAX_LABEL) {
        stop_at_limit(scanner, start, system::where::label_too_long,
                      (at_end ? "the label runs into the end of the text without a space or tab"
                              : "the label is longer than 5 characters") +
                          separator_hint(separator));
      }
    } else if (at_end) {
      stop_at_limit(scanner, start, system::where::label_unterminated,
                    "the label runs into the end of the text without a space or tab" +
                        separator_hint(separator));
    }
  }
}

void StoreSink::open_sink(const system::File& text) {
  // Creating the store would truncate the text it leads to (a symbolic or a
  // hard link), so that is refused first.
  refuse_output_over_text(text.identity(), text.name(), store_name_, system::where::store_is_text,
                          "creating the pattern store");
  if (later_) {
    refuse_output_over_text(text.identity(), text.name(), later_->name, later_->location,
                            later_->writing);
  }
  store_.create_store(store_name_, waiting_);
}

std::vector<TextWarning> convert_training_text(const TextName& text, TrainingSet& set,
                                               LimitPolicy policy, PatternSink& sink) {
  TextWarnings warnings;
  std::optional<TextVersion> first_seen;
  try {
    set.n = count_components(text, policy, warnings, first_seen);
    read_patterns(text, set, policy, sink, warnings, first_seen);
  } catch (system::RuntimeError& error) {
    tell_if_text_changed(error, text.name, first_seen);
    throw;
  }
  return warnings.list();
}

std::vector<TextWarning> convert_training_text(const FileNames& names, TrainingSet& set,
                                               LimitPolicy policy) {
  PatternStore store(policy);
  StoreSink sink(store, names.store_name);
  return convert_training_text(TextName{names.text_name, names.typed_hint}, set, policy, sink);
}

void tell_target_not_0_or_1(std::vector<TextWarning>& warnings, std::string_view consequence,
                            std::string_view consequence_for_many) {
  for (auto it = warnings.begin(); it != warnings.end(); ++it) {
    if (it->kind == TextWarning::Kind::target_not_0_or_1) {
      if (consequence.empty()) {
        warnings.erase(it);
      } else if (it->count > 1 && !consequence_for_many.empty()) {
        it->message += ", so " + std::string(consequence_for_many) + ": " + it->named;
      } else {
        it->message += ", so " + std::string(consequence);
      }
      return;
    }
  }
}

std::string named_patterns(std::span<const std::pair<int, std::string>> first, std::size_t count) {
  std::string named;
  for (const auto& [k, label] : first) {
    if (!named.empty()) {
      named += ", ";
    }
    named += label.empty() ? "pattern " + std::to_string(k)
                           : system::shown_text(label) + " (" + std::to_string(k) + ")";
  }
  if (count > first.size()) {
    named += " and " + std::to_string(count - first.size()) + " more";
  }
  return named;
}

std::string warning_lines(std::string_view program, std::span<const TextWarning> warnings) {
  std::string lines;
  for (const TextWarning& warning : warnings) {
    lines += std::string(program) + ": " + warning.message + "\n";
  }
  return lines;
}

}  // namespace trainers::trainset
