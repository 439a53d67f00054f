#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/os_file.h"
#include "trainset/file_names.h"
#include "trainset/pattern_store.h"
#include "trainset/text_scanner.h"
#include "trainset/training_set.h"

namespace trainers::trainset {

// Labels longer than this are beyond the data model.
inline constexpr int MAX_LABEL = 5;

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
    first_label_empty,   // the first line begins with a blank, so its first value counts in n
    labels_are_numbers,  // every label is a whole number: the first column went into the labels
    target_not_0_or_1,   // a target neither 0 nor 1 (see tell_target_not_0_or_1)
  };
  Kind kind;
  // "name:line:column: warning: ..." in plain words, names and tokens escaped.
  std::string message;
  // target_not_0_or_1: how many patterns have such a target, and the first
  // few of them named (named_patterns).
  int count = 1;
  std::string named = {};
};

// How many patterns a list of them names before it says how many more.
inline constexpr std::size_t NAMED_PATTERNS = 5;

// The first few patterns of `count`, each as its label (escaped) and its
// number, "C (3)", one without a label as "pattern 3", separated by ", "
// and followed by " and N more" when `count` is more than `first` holds.
std::string named_patterns(std::span<const std::pair<int, std::string>> first, std::size_t count);

// Stops with code 5 at `location` when the file `output` leads to the
// training text `text_name`, whose identity is `text` (nothing when unknown):
// `writing` it ("creating the pattern store") would erase the text, which a
// run only ever reads.
void refuse_output_over_text(std::optional<system::FileIdentity> text, std::string_view text_name,
                             const std::string& output, system::Location location,
                             std::string_view writing);

// A file that a trainer writes after training and that must not be the
// training text any more than the store: its name, the location of the check
// that refuses it, and what writing it is called in the explanation.
struct LaterOutput {
  std::string name;
  system::Location location;
  std::string writing;  // "writing the result"
};

// Where pass 2 of the conversion puts the patterns, in text order.
class PatternSink {
 public:
  virtual ~PatternSink() = default;
  // Pass 2 has opened `text`, the training text, and is about to read the
  // first pattern.
  virtual void open_sink(const system::File& text) = 0;
  // The label of the next pattern, its first KEPT_LABEL bytes.
  virtual void add_label(std::string_view label) = 0;
  // The next value: n per pattern, its inputs in text order, then the bias
  // value 1.
  virtual void append_value(PatternValue v) = 0;
  // Pass 2 has read the last pattern; the text is still open.
  virtual void close_sink() = 0;
};

// The trainers' sink: the patterns go into the pattern store, the labels
// (their first KEPT_LABEL bytes) into `labels` when it is given, else nowhere.
class StoreSink final : public PatternSink {
 public:
  // The store is created as `store_name` once pass 2 has opened the text;
  // `waiting` is passed on to PatternStore::create_store. `later`, when
  // given, is refused as the store is, before the store is created.
  StoreSink(PatternStore& store, std::string store_name, std::function<void()> waiting = {},
            std::optional<LaterOutput> later = std::nullopt,
            std::vector<std::string>* labels = nullptr)
      : store_(store),
        store_name_(std::move(store_name)),
        waiting_(std::move(waiting)),
        later_(std::move(later)),
        labels_(labels) {}

  // Stops with code 5 when the store's name or the later output leads to
  // the text itself; else creates the store.
  void open_sink(const system::File& text) override;
  void add_label(std::string_view label) override {
    if (labels_ != nullptr) {
      labels_->emplace_back(label);
    }
  }
  void append_value(PatternValue v) override { store_.append_value(v); }
  void close_sink() override { store_.close_store(); }

 private:
  PatternStore& store_;
  std::string store_name_;
  std::function<void()> waiting_;
  std::optional<LaterOutput> later_;
  std::vector<std::string>* labels_;
};

// The training text a conversion reads.
struct TextName {
  std::string name;
  // Added to the explanation when the text is missing, as FileNames::typed_hint;
  // may be empty.
  std::string typed_hint = {};
};

// Converts the training text `text` into `sink` and fills set.n,
// set.pattern_count and set.targets. Pass 1 counts the values of the first
// line, which fixes n; pass 2 gives the sink every pattern's label and inputs
// followed by the bias value 1, and keeps its target. The text must be a
// regular file, as it is read twice: anything else but a directory (a FIFO, a
// device) stops with code 5 before pass 1 reads it. Returns the warnings, at
// most one of each kind (the first found), in the order found.
std::vector<TextWarning> convert_training_text(const TextName& text, TrainingSet& set,
                                               LimitPolicy policy, PatternSink& sink);

// Converts the training text `names.text_name` into the pattern store
// `names.store_name` (a StoreSink), as above. Before creating the store,
// stops with code 5 when the store name leads to the training text itself.
// The store's lock (see PatternStore::create_store) ends with the conversion.
std::vector<TextWarning> convert_training_text(const FileNames& names, TrainingSet& set,
                                               LimitPolicy policy);

// The conversion tells the targets that are neither 0 nor 1 as a fact, the
// first one where it stands, and with more than one how many there are;
// what follows from them depends on the rule. Adds `consequence` to that
// warning (`consequence_for_many` and the first few patterns named, when
// there are more), or leaves the warning out when `consequence` is empty,
// for a program that says so otherwise (one that refuses such a set).
void tell_target_not_0_or_1(std::vector<TextWarning>& warnings, std::string_view consequence,
                            std::string_view consequence_for_many = {});

// The warnings as lines for standard error, each "program: message".
std::string warning_lines(std::string_view program, std::span<const TextWarning> warnings);

}  // namespace trainers::trainset
