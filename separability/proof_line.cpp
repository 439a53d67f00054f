// The proof of a conflict as the user sees it: formatting only, so that it
// stays in the part of the engine every run loads (separability.h).
#include <string>

#include "separability/conflict_certificate.h"
#include "system/shown_text.h"

namespace trainers::separability {

std::string proof_line(std::string_view program, std::span<const int> conflict,
                       std::span<const trainset::PatternValue> targets,
                       std::span<const std::string> multipliers,
                       std::span<const std::string> labels, std::string_view times) {
  std::string line(program);
  line += ": proof: ";
  if (conflict.size() > SHOWN_PROOF_PATTERNS) {
    line += "the ";
    line += std::to_string(conflict.size());
    line += " patterns of the conflict are too many to show as an identity\n";
    return line;
  }
  for (const std::string& multiplier : multipliers) {
    if (multiplier.size() > SHOWN_MULTIPLIER_DIGITS) {
      line += "the multipliers of the conflict's identity are too large to show\n";
      return line;
    }
  }
  std::string sides[2];
  for (std::size_t k = 0; k < conflict.size() && k < multipliers.size(); ++k) {
    const auto pattern = static_cast<std::size_t>(conflict[k]);
    std::string& side = sides[targets[pattern - 1] == 1 ? 0 : 1];
    if (!side.empty()) {
      side.append(" + ");
    }
    if (multipliers[k] != "1") {
      side.append(multipliers[k]).append(times);
    }
    // The number named as one, the label quoted: "pattern 2 \"2\"" reads
    // right whatever the labels are.
    side.append("pattern ").append(std::to_string(pattern));
    if (pattern - 1 < labels.size() && !labels[pattern - 1].empty()) {
      side.append(" ").append(system::quoted_text(labels[pattern - 1]));
    }
  }
  line.append(sides[0]).append(" = ").append(sides[1]);
  line +=
      " (target 1 on the left, 0 on the right): both sides add up to the same inputs and bias, "
      "so no weights can part the targets\n";
  return line;
}

}  // namespace trainers::separability
