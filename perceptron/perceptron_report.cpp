#include "perceptron/perceptron_report.h"

#include "trainset/os_file.h"
#include "trainset/report_sentences.h"

namespace perceptron {

std::string perceptron_report_text(const PerceptronOutcome& outcome, std::span<const Weight> w) {
  std::string text = outcome.period ? trainset::repeating_line(outcome.epochs, *outcome.period)
                                    : trainset::stable_line(outcome.epochs);
  text += "Vektor vah byl zmenen " + std::to_string(outcome.changes) + " krat.";
  text += trainset::LINE_END;
  text += trainset::weight_vector_line(w, [](Weight weight) { return std::to_string(weight); });
  text += trainset::LINE_END;
  return text;
}

void write_perceptron_report(std::string_view name, const PerceptronOutcome& outcome,
                             std::span<const Weight> w) {
  const std::string text = perceptron_report_text(outcome, w);
  trainset::File file = trainset::File::create(std::string(name), trainset::where::result_create);
  file.write_all(std::as_bytes(std::span(text)), trainset::where::result_write);
  file.close(trainset::where::result_close);
}

}  // namespace perceptron
