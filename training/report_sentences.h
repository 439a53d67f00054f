#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "trainset/training_set.h"

namespace trainers::training {

// The sentences of both trainers' reports, each kept once. A line returned
// here ends with LINE_END; the reports put the lines together.
inline constexpr std::string_view LINE_END = "\r\n";

// "V <epochs>. pruchodu trenovaci davkou se vahy jiz nezmenily."
std::string stable_line(std::int64_t epochs);

// "Po <epochs>. pruchodu trenovaci davkou se vahy opakuji (perioda <period>
// pruchodu), trenovani by nikdy neskoncilo.": the first line instead when the
// end-of-epoch weights repeat.
std::string repeating_line(std::int64_t epochs, std::int64_t period);

// "Vektor vah je = (" then every weight as format(w) followed by one space,
// then ")".
template <typename Weight, typename Format>
std::string weight_vector_line(std::span<const Weight> w, Format format) {
  std::string line = "Vektor vah je = (";
  for (const Weight weight : w) {
    line += format(weight);
    line += ' ';
  }
  line += ')';
  line += LINE_END;
  return line;
}

// "1, 2, 3 a 4" style list: numbers separated by ", " with " <conjunction> "
// before the last; a single number alone, nothing for none.
std::string list_patterns(std::span<const int> numbers, std::string_view conjunction);
// The same for 64-bit numbers (epochs, say).
std::string list_patterns(std::span<const std::int64_t> numbers, std::string_view conjunction);

// Refusals: the sentence a run writes instead of training when it can see
// beforehand that training would never end.

// "Vzor <k> ma pozadovany vystup <target>, ktery neni 0 ani 1, trenovani by
// nikdy neskoncilo."
std::string unreachable_target_line(int k, trainset::PatternValue target);

// The same in English for standard error, with the pattern's label:
// "program: pattern 2 "B" has the target 2, which the threshold output (0
// or 1) never gives, so training would never end", and a line feed.
std::string unreachable_target_explanation(std::string_view program, int k,
                                           trainset::PatternValue target, std::string_view label);

// "Vzory <conflict> nelze oddelit zadnym vektorem vah, trenovani by nikdy
// neskoncilo.", the patterns listed as "1, 2, 3 a 4".
std::string inseparable_line(std::span<const int> conflict);

// The same sentence in English, for a reader at a terminal who does not see
// the file it went into: "no weight vector separates patterns 1, 2, 3 and 4,
// so training would never end", without a line end.
std::string inseparable_words(std::span<const int> conflict);

}  // namespace trainers::training
