#pragma once

#include <span>
#include <string>
#include <string_view>

#include "perceptron/perceptron_training.h"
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

// Creates (or replaces) the file `name` and writes perceptron_report_text into it.
void write_perceptron_report(std::string_view name, const PerceptronOutcome& outcome,
                             std::span<const Weight> w);

// Creates (or replaces) the file `name` with a refusal to train: `line` (one
// of the refusals of trainset/report_sentences.h, its line end included) and
// an empty line.
void write_perceptron_refusal(std::string_view name, std::string_view line);

}  // namespace trainers::perceptron
