#pragma once

#include <csetjmp>

#include "system/runtime_error.h"

namespace trainers::separability {

// Failures inside the solver libraries.
//
// GLPK ends the process on an internal error, a failed allocation among them,
// unless its error hook leaves the failing call; GMP, whose numbers FLINT
// computes with, aborts when an allocation fails. Both are
// made to jump back to the landing of the innermost guarded call on this
// thread, which throws the run-time error for a lack of memory instead. Only
// the libraries' C frames and the guarded call itself lie between the
// landing and the jump, so no destructor is skipped: a guarded call holds no
// object that needs one.

// A guarded call's way back. Guarded calls nest; `outer` is the enclosing one.
struct SolverLanding {
  std::jmp_buf jump;
  SolverLanding* outer;
};

// Makes the solver libraries usable on this thread with the landings above:
// GMP's and FLINT's allocation functions (once per process; outside a
// guarded call a failure throws std::bad_alloc), GLPK's environment, error
// hook and terminal output, which is swallowed so that nothing a library
// prints reaches standard output. Throws the lack-of-memory error when GLPK
// cannot set up its environment. Call before any other GLPK call of a thread.
void prepare_solver_libraries();

// Releases GLPK's environment of this thread, unless a failure already did.
void release_solver_libraries();

// The landing of the innermost guarded call on this thread, or null. GMP's
// allocation functions and GLPK's error hook take no context of ours, so it
// is kept per thread: the one piece of state outside the run's own objects
// besides the signal handlers'.
SolverLanding*& current_solver_landing();

// True after a failure inside a library on this thread: GLPK's environment,
// and with it every problem object, has been freed and must not be touched.
bool solver_state_lost();

// After a jump back: frees GLPK's environment and throws the run-time error
// for a lack of memory.
[[noreturn]] void raise_solver_failure();

// Runs `call`, which calls the solver libraries and holds no object with a
// destructor, so that a failure inside them throws the lack-of-memory error.
template <class Call>
void guarded_solver_call(Call&& call) {
  SolverLanding landing;
  landing.outer = current_solver_landing();
  current_solver_landing() = &landing;
  if (setjmp(landing.jump) != 0) {
    current_solver_landing() = landing.outer;
    raise_solver_failure();
  }
  call();
  current_solver_landing() = landing.outer;
}

}  // namespace trainers::separability
