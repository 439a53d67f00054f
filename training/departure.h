#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace trainers::training {

// Where a run's arithmetic first parted from its rule in whole numbers, told
// once, as it happens: the step (its epoch and pattern, 1-based), what
// happened, and the note the status line keeps for the rest of the run.
struct Departure {
  std::int64_t epoch = 0;
  int pattern = 0;
  std::string words;  // "the net input 40001 overflows 16 bits and reads as -25535; ..."
  std::string note;   // "16-bit sums wrapped since epoch 3"
};

using DepartureWatch = std::function<void(const Departure&)>;

// The step and the words: "epoch 3, pattern 1 "A": the net input ...";
// `label` is what is kept of the pattern's label, escaped here (shown_text).
std::string departure_text(const Departure& departure, std::string_view label);

// The warning line for standard error: "program: warning: epoch 3, pattern 1
// "A": " and the words, with a line feed (departure_text).
std::string departure_line(std::string_view program, const Departure& departure,
                           std::string_view label);

}  // namespace trainers::training
