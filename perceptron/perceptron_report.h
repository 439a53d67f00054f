#pragma once

#include <span>
#include <string>
#include <string_view>

#include "perceptron/perceptron_training.h"
#include "system/replaced_file.h"
#include "training/departure.h"

namespace trainers::perceptron {

// The result file, in the working directory whatever the training set.
inline constexpr std::string_view RESULT_NAME = "vystup.txt";

// The text of the result: the epoch count, the correction count, the weights
// and an empty line, each line ended by CR LF. When the run was recognised as
// never ending, the first line says so instead.
std::string perceptron_report_text(const PerceptronOutcome& outcome, std::span<const Weight> w);

// The first wrap of a run as its warning and status line tell it: what
// wrapped, its true value and what it reads as, and what that means.
training::Departure wrap_departure(const Wrap& wrap);

// The result file `name`, every reason why it cannot be written found
// now, before training (system::ReplacedFile::prepare).
system::ReplacedFile prepare_result(std::string_view name);

// The warning after the report of a run whose final weights give the
// patterns `wrong` (1-based, labels[k - 1] the label of pattern k) the
// wrong output in whole numbers: "program: warning: these weights separate
// the patterns only in 16-bit arithmetic; in whole numbers 2 patterns get
// the wrong output: C (3), D (4)", the first few named, and a line feed.
std::string wrong_in_whole_numbers_line(std::string_view program, std::span<const int> wrong,
                                        std::span<const std::string> labels);

// Replaces the result file whole with perceptron_report_text.
void write_perceptron_report(const system::ReplacedFile& result, const PerceptronOutcome& outcome,
                             std::span<const Weight> w);
void write_perceptron_report(std::string_view name, const PerceptronOutcome& outcome,
                             std::span<const Weight> w);

// Replaces the result file whole with a refusal to train: `line` (one of
// the refusals of trainset/report_sentences.h, its line end included) and
// an empty line.
void write_perceptron_refusal(const system::ReplacedFile& result, std::string_view line);

}  // namespace trainers::perceptron
