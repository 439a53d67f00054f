#include "perceptron/perceptron_report.h"

#include "system/os_file.h"
#include "training/report_sentences.h"

namespace trainers::perceptron {

std::string perceptron_report_text(const PerceptronOutcome& outcome, std::span<const Weight> w) {
  std::string text = outcome.period ? training::repeating_line(outcome.epochs, *outcome.period)
                                    : training::stable_line(outcome.epochs);
  text += "Vektor vah byl zmenen " + std::to_string(outcome.corrections) + " krat.";
  text += training::LINE_END;
  text += training::weight_vector_line(w, [](Weight weight) { return std::to_string(weight); });
  text += training::LINE_END;
  return text;
}

training::Departure wrap_departure(const Wrap& wrap) {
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

namespace {

// Under an exclusive lock, truncated only once it is held: runs that end at
// once, on any names, write the file one after the other, each whole.
void write_result(std::string_view name, std::string_view text) {
  system::File file = system::File::create_locked(std::string(name), system::where::result_create);
  file.write_all(std::as_bytes(std::span(text)), system::where::result_write);
  file.close(system::where::result_close);
}

}  // namespace

void write_perceptron_report(std::string_view name, const PerceptronOutcome& outcome,
                             std::span<const Weight> w) {
  write_result(name, perceptron_report_text(outcome, w));
}

void write_perceptron_refusal(std::string_view name, std::string_view line) {
  std::string text(line);
  text += training::LINE_END;
  write_result(name, text);
}

}  // namespace trainers::perceptron
