#include "perceptron/perceptron_report.h"

#include "trainset/os_file.h"

namespace perceptron {

std::string perceptron_report_text(const PerceptronOutcome& outcome, std::span<const Weight> w) {
  std::string text;
  if (outcome.period) {
    text += "Po " + std::to_string(outcome.epochs) +
            ". pruchodu trenovaci davkou se vahy opakuji (perioda " +
            std::to_string(*outcome.period) + " pruchodu), trenovani by nikdy neskoncilo.\r\n";
  } else {
    text += "V " + std::to_string(outcome.epochs) +
            ". pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n";
  }
  text += "Vektor vah byl zmenen " + std::to_string(outcome.changes) + " krat.\r\n";
  text += "Vektor vah je = (";
  for (const Weight weight : w) {
    text += std::to_string(weight);
    text += ' ';
  }
  text += ")\r\n";
  text += "\r\n";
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
