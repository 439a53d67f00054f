/*
 * Builds the sentences that state how a run ended or why it was refused, returning strings and
 * writing nothing itself. The Czech sentences pass through one helper that adds the line end. The
 * English ones bypass it: one closes with a bare line feed, the other with nothing, so its caller
 * finishes the line. The conflict sentences get their numbers from the int list function, which
 * shares one template with the 64-bit one.
 */
#include "training/report_sentences.h"

#include "system/shown_text.h"

namespace trainers::training {

namespace {

template <typename Number>
std::string listed(std::span<const Number> numbers, std::string_view conjunction) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) {
      // The conjunction takes the place of the last comma: for 5 and 9, i = 1 is already the last
      // index, giving "5 a 9" with no comma.
      if (i + 1 == numbers.size()) {
        text += ' ';
        text += conjunction;
        text += ' ';
      } else {
        text += ", ";
      }
    }
    text += std::to_string(numbers[i]);
  }
  return text;
}

// How every sentence about a run that cannot end closes.
constexpr std::string_view NEVER_ENDS = "trenovani by nikdy neskoncilo.";

// Takes its text by value, so a caller's temporary is extended in place and moved out, not copied.
std::string line(std::string text) {
  text += LINE_END;
  return text;
}

}  // namespace

// The template is local to this file, so each element type that callers use needs its own overload
// here.
std::string list_patterns(std::span<const int> numbers, std::string_view conjunction) {
  return listed(numbers, conjunction);
}

std::string list_patterns(std::span<const std::int64_t> numbers, std::string_view conjunction) {
  return listed(numbers, conjunction);
}

std::string stable_line(std::int64_t epochs) {
  return line("V " + std::to_string(epochs) + ". pruchodu trenovaci davkou se vahy jiz nezmenily.");
}

std::string repeating_line(std::int64_t epochs, std::int64_t period) {
  return line("Po " + std::to_string(epochs) +
              ". pruchodu trenovaci davkou se vahy opakuji (perioda " + std::to_string(period) +
              " pruchodu), " + std::string(NEVER_ENDS));
}

std::string unreachable_target_line(int k, trainset::PatternValue target) {
  return line("Vzor " + std::to_string(k) + " ma pozadovany vystup " + std::to_string(target) +
              ", ktery neni 0 ani 1, " + std::string(NEVER_ENDS));
}

std::string unreachable_target_explanation(std::string_view program, int k,
                                           trainset::PatternValue target, std::string_view label) {
  return std::string(program) + ": pattern " + std::to_string(k) + " " +
         system::quoted_text(label) + " has the target " + std::to_string(target) +
         ", which the threshold output (0 or 1) never gives, so training would never end\n";
}

// An empty conflict would leave a gap in the sentence; refusal_line comes here for a refused run
// without an unreachable target, whose conflict is therefore not empty.
std::string inseparable_line(std::span<const int> conflict) {
  return line("Vzory " + list_patterns(conflict, "a") + " nelze oddelit zadnym vektorem vah, " +
              std::string(NEVER_ENDS));
}

std::string inseparable_words(std::span<const int> conflict) {
  return "no weight vector separates patterns " + list_patterns(conflict, "and") +
         ", so training would never end";
}

}  // namespace trainers::training
