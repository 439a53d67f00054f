#pragma once

namespace trainers::separability {

// How a separability answer was reached, counted for tests and measurements.
struct SolveWork {
  int float_solves = 0;        // floating-point simplex runs
  int float_limits = 0;        // of which cut off by their iteration or time limit
  int last_resorts = 0;        // subsets decided by the exact simplex that always ends
  int warm_starts = 0;         // of which started from the floating basis
  int exact_pivots = 0;        // pivots of the exact simplex, its start's lift included
  int certificates = 0;        // conflicts whose null space gave the proof's multipliers
  int basis_weights = 0;       // separable answers from the exact solution of a floating basis
  int basis_misses = 0;        // floating bases whose exact solution did not separate
  int proof_certificates = 0;  // inseparable answers made exact by a floating proof's null space
  int proof_misses = 0;        // floating proofs whose null space did not make them exact
  int scaled_answers = 0;      // answers made exact only from the program solved scaled
  int tight_answers = 0;       // answers made exact only with the tightest tolerances
  int shifted_answers = 0;     // answers made exact from the program in the last weights' scales
  int decisions = 0;           // subsets decided, the whole set's included
  int irreducible_stops = 0;   // deletion filters ended early: the kept columns were the proof
  // Where the time went, in seconds of the solver's thread: floating solves,
  // exact answers read from them (null spaces, basis solves), and the exact
  // simplex.
  double float_seconds = 0.0;
  double exact_reading_seconds = 0.0;
  double exact_simplex_seconds = 0.0;
};

}  // namespace trainers::separability
