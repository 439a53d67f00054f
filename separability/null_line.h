#pragma once

#include "separability/flint_numbers.h"

namespace trainers::separability {

// Whether the null space of `a` (whole numbers, small ones such as signed
// patterns) is exactly one line; when it is, `line` (a's columns x 1) holds
// a vector spanning it, with no common factor, of either sign.
//
// Found by residues: the rank of `a` modulo a word-size prime, its pivot
// columns, and independent rows among them, then the one null vector that
// has 1 at the column left over, scaled to whole numbers, from the square
// system of those rows and pivot columns by p-adic lifting (FLINT's Dixon
// solver), checked against every row exactly. Only that vector is ever held
// in numbers of many digits (a 254 x 255 set: some 4,400 bits a component,
// where an elimination over the whole matrix holds a matrix of them). The
// rank modulo a prime is never above the true rank, so a rank one below the
// number of columns and a checked vector prove a null space of one line; any
// other outcome is settled by FLINT's exact null space over the whole matrix.
bool null_line(IntegerMatrix& a, IntegerMatrix& line);

}  // namespace trainers::separability
