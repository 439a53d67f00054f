#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trainset/memory_patterns.h"
#include "trainset/training_set.h"

namespace trainers::separability {

// A proof, in whole numbers, that the patterns `conflict` (1-based, each
// with a target of 0 or 1, the bias component 1 in every pattern) form an
// irreducible conflict: no weights separate them, and without any one of
// them the rest can be separated.
//
// With s = +1 for target 1 and -1 for target 0, take the signed columns
// s[k] * x[k] for k in the conflict. Some w gives w·x > 0 for target 1 and
// w·x <= 0 for target 0 exactly when some w gives s·w·x > 0 for all of them
// (take w minus a small enough multiple of the bias unit; the converse is
// plain), and by Gordan's alternative exactly when no non-negative, non-zero
// combination y of the signed columns is 0. The patterns form an irreducible
// conflict exactly when the null space of the signed columns is one line
// spanned by a vector with every component non-zero and of one sign: such a
// y shows that they cannot be separated, and a y without pattern k would be
// a multiple of it with a 0 at k, so 0; conversely a minimal y has full
// support, and a second independent null vector would lead, added to it,
// to a smaller support.
//
// Returns that vector, made positive and divided by the gcd of its
// components, one decimal multiplier per pattern of `conflict` in its order:
// the sum of multiplier * x over the target-1 patterns equals the same sum
// over the target-0 ones. Nothing when the patterns are not an irreducible
// conflict (the null space is not one line, or its vector has a 0 or both
// signs). Frees FLINT's caches of the calling thread before it returns.
std::optional<std::vector<std::string>> certify_conflict(
    const trainset::PatternMatrix& patterns, std::span<const trainset::PatternValue> targets,
    std::span<const int> conflict);

// A conflict among the patterns `candidates` (1-based, ascending, each with
// a target of 0 or 1), found exactly: when the null space of their signed
// columns is one line, and its vector is of one sign where it is not 0, the
// patterns where it is not 0 are an irreducible conflict (their own null
// space is that line). Returns them, ascending; nothing otherwise. A
// floating-point solver's basic columns, where its answer that they cannot
// be separated is right, hold such a conflict: the support of its proof.
// Frees FLINT's caches of the calling thread before it returns.
std::optional<std::vector<int>> conflict_within(const trainset::PatternMatrix& patterns,
                                                std::span<const trainset::PatternValue> targets,
                                                std::span<const int> candidates);

// The proof most conflicts allow to be shown, and what it is shown with.
inline constexpr std::size_t SHOWN_PROOF_PATTERNS = 8;
inline constexpr std::size_t SHOWN_MULTIPLIER_DIGITS = 6;

// The line for standard error that shows the proof of `conflict` with its
// `multipliers` (certify_conflict) as an identity of patterns, target 1 on
// the left, target 0 on the right, each by its number and what is kept of
// its label (quoted and escaped, quoted_text), a multiplier other than 1
// before it, and the sides named: "program: proof: pattern 2 \"B\" + pattern
// 3 \"C\" = pattern 1 \"A\" + pattern 4 \"D\" (target 1 on the left, 0 on the
// right): ...", with a line feed.
// A conflict of more than SHOWN_PROOF_PATTERNS patterns, or a multiplier of
// more than SHOWN_MULTIPLIER_DIGITS digits, is told so in a line instead.
// `targets` and `labels` hold one entry per pattern of the set; a label
// missing from `labels` shows as none. `times` joins a multiplier to its
// pattern.
std::string proof_line(std::string_view program, std::span<const int> conflict,
                       std::span<const trainset::PatternValue> targets,
                       std::span<const std::string> multipliers,
                       std::span<const std::string> labels, std::string_view times = " times ");

}  // namespace trainers::separability
