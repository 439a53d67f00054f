#include "perceptron/perceptron_report.h"

#include "training/report_sentences.h"

namespace perceptron {

std::string perceptron_report_text(const PerceptronOutcome& outcome, std::span<const Weight> w) {
  std::string text = outcome.period ? trainset::repeating_line(outcome.epochs, *outcome.period)
                                    : trainset::stable_line(outcome.epochs);
  text += "Vektor vah byl zmenen " + std::to_string(outcome.corrections) + " krat.";
  text += trainset::LINE_END;
  text += trainset::weight_vector_line(w, [](Weight weight) { return std::to_string(weight); });
  text += trainset::LINE_END;
  return text;
}

trainset::Departure wrap_departure(const Wrap& wrap) {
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

trainset::ReplacedFile prepare_result(std::string_view name) {
  return trainset::ReplacedFile::prepare(std::string(name), trainset::where::result_create);
}

void write_perceptron_report(const trainset::ReplacedFile& result, const PerceptronOutcome& outcome,
                             std::span<const Weight> w) {
  result.write_whole(perceptron_report_text(outcome, w), trainset::where::result_write,
                     trainset::where::result_close);
}

void write_perceptron_report(std::string_view name, const PerceptronOutcome& outcome,
                             std::span<const Weight> w) {
  write_perceptron_report(prepare_result(name), outcome, w);
}

void write_perceptron_refusal(const trainset::ReplacedFile& result, std::string_view line) {
  std::string text(line);
  text += trainset::LINE_END;
  result.write_whole(text, trainset::where::result_write, trainset::where::result_close);
}

}  // namespace perceptron
