/*
 * Puts a Departure into words, bare or as a whole warning line, the second built on the first.
 */
#include "training/departure.h"

#include "system/shown_text.h"

namespace trainers::training {

std::string departure_text(const Departure& departure, std::string_view label) {
  // The note is left out here, since it belongs to the status line.
  return "epoch " + std::to_string(departure.epoch) + ", pattern " +
         std::to_string(departure.pattern) + " " + system::quoted_text(label) + ": " +
         departure.words;
}

std::string departure_line(std::string_view program, const Departure& departure,
                           std::string_view label) {
  return std::string(program) + ": warning: " + departure_text(departure, label) + "\n";
}

}  // namespace trainers::training
