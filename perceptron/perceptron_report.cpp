/*
 * Turns the outcome of a run into text and puts the result file's part of it on disk. The text
 * builders touch no file; the writers take a ReplacedFile that prepare_result has made beforehand,
 * and replace its content with either a report or a refusal.
 */
#include "perceptron/perceptron_report.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "training/report_sentences.h"
#include "trainset/training_text.h"

namespace trainers::perceptron {

std::string perceptron_report_text(const PerceptronOutcome& outcome, std::span<const Weight> w) {
  // A set period means the run was recognised as repeating; the weights that follow are then just
  // those it stopped with.
  std::string text = outcome.period ? training::repeating_line(outcome.epochs, *outcome.period)
                                    : training::stable_line(outcome.epochs);
  text += "Vektor vah byl zmenen " + std::to_string(outcome.corrections) + " krat.";
  text += training::LINE_END;
  text += training::weight_vector_line(w, [](Weight weight) { return std::to_string(weight); });
  // A second line end after the weight line, which leaves the empty line that closes the report.
  text += training::LINE_END;
  return text;
}

training::Departure wrap_departure(const Wrap& wrap) {
  // Both beginnings must fit the shared ending below, hence the trailing "which". A net input of
  // 40000 gives "the net input 40000 overflows 16 bits and reads as -25536", since 40000 - 65536 =
  // -25536.
  const std::string what = wrap.what == Wrap::What::net_input
                               ? "the net input " + std::to_string(wrap.exact)
                               : "the correction takes w" + std::to_string(wrap.weight) + " to " +
                                     std::to_string(wrap.exact) + ", which";
  return {wrap.epoch, wrap.pattern,
          what + " overflows 16 bits and reads as " + std::to_string(wrap.reads_as) +
              "; from here on the run no longer follows the perceptron rule and may never end "
              "(delta_trainer trains the same rule without that limit)",
          "16-bit sums wrapped since epoch " + std::to_string(wrap.epoch)};
}

std::string wrong_in_whole_numbers_line(std::string_view program, std::span<const int> wrong,
                                        std::span<const std::string> labels) {
  std::vector<std::pair<int, std::string>> first;
  // The minimum is needed because first() with a count above the span's size is undefined.
  for (const int k : wrong.first(std::min(wrong.size(), trainset::NAMED_PATTERNS))) {
    // Pattern numbers start at 1, labels at 0. A pattern without a label gets an empty one instead
    // of a read past the end.
    const auto at = static_cast<std::size_t>(k - 1);
    first.emplace_back(k, at < labels.size() ? labels[at] : "");
  }
  const std::string count =
      wrong.size() == 1 ? "1 pattern gets" : std::to_string(wrong.size()) + " patterns get";
  // The full count goes along with the shortened list, so the two may differ.
  return std::string(program) +
         ": warning: these weights separate the patterns only in 16-bit arithmetic; in whole "
         "numbers " +
         count + " the wrong output: " + trainset::named_patterns(first, wrong.size()) + "\n";
}

system::ReplacedFile prepare_result(std::string_view name) {
  return system::ReplacedFile::prepare(std::string(name), system::where::result_create);
}

void write_perceptron_report(const system::ReplacedFile& result, const PerceptronOutcome& outcome,
                             std::span<const Weight> w) {
  result.write_whole(perceptron_report_text(outcome, w), system::where::result_write,
                     system::where::result_close);
}

void write_perceptron_report(std::string_view name, const PerceptronOutcome& outcome,
                             std::span<const Weight> w) {
  // Prepares only now, so a file that cannot be created shows up after training; the temporary
  // lives until the write has returned.
  write_perceptron_report(prepare_result(name), outcome, w);
}

void write_perceptron_refusal(const system::ReplacedFile& result, std::string_view line) {
  std::string text(line);
  text += training::LINE_END;
  result.write_whole(text, system::where::result_write, system::where::result_close);
}

}  // namespace trainers::perceptron
