#pragma once

namespace trainers::separability {

// How a separability answer was reached, counted for tests and measurements.
struct SolveWork {
  int float_solves = 0;        // floating-point simplex runs
  int float_limits = 0;        // of which cut off by their iteration or time limit
  int last_resorts = 0;        // subsets decided by the exact simplex that always ends
  int warm_starts = 0;         // of which started from the floating basis
  int certificates = 0;        // conflicts whose null space gave the proof's multipliers
  int basis_weights = 0;       // separable answers from the exact solution of a floating basis
  int basis_misses = 0;        // floating bases whose exact solution did not separate
  int proof_certificates = 0;  // inseparable answers made exact by a floating proof's null space
  int proof_misses = 0;        // floating proofs whose null space did not make them exact
  int scaled_answers = 0;      // answers made exact only from the program solved scaled
};

}  // namespace trainers::separability
