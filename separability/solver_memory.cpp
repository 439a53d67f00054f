#include "separability/solver_memory.h"

#include <flint/flint.h>
#include <glpk.h>
#include <gmp.h>

#include <cstdlib>
#include <mutex>
#include <new>

namespace trainers::separability {
namespace {

struct SolverThreadState {
  SolverLanding* landing = nullptr;
  bool lost = false;
};

thread_local SolverThreadState solver_thread;

// Leaves the failing library call: for the innermost landing of a guarded
// GLPK call, or, outside one (FLINT's exact simplex, which holds C++ objects
// of its own), as std::bad_alloc, which passes through the C frames below.
[[noreturn]] void jump_to_landing() {
  if (SolverLanding* const landing = solver_thread.landing) {
    std::longjmp(landing->jump, 1);
  }
  throw std::bad_alloc();
}

// FLINT's allocation functions: FLINT would otherwise print and abort.
void* flint_allocate(std::size_t size) {
  void* const memory = std::malloc(size);
  if (memory == nullptr) {
    jump_to_landing();
  }
  return memory;
}

void* flint_allocate_zeroed(std::size_t count, std::size_t size) {
  void* const memory = std::calloc(count, size);
  if (memory == nullptr) {
    jump_to_landing();
  }
  return memory;
}

void* flint_reallocate(void* memory, std::size_t size) {
  void* const moved = std::realloc(memory, size);
  if (moved == nullptr) {
    jump_to_landing();
  }
  return moved;
}

void flint_free(void* memory) {
  std::free(memory);
}

// GMP must never get a null pointer back.
void* gmp_allocate(std::size_t size) {
  void* const memory = std::malloc(size);
  if (memory == nullptr) {
    jump_to_landing();
  }
  return memory;
}

void* gmp_reallocate(void* memory, std::size_t, std::size_t size) {
  void* const moved = std::realloc(memory, size);
  if (moved == nullptr) {
    jump_to_landing();
  }
  return moved;
}

void gmp_free(void* memory, std::size_t) {
  std::free(memory);
}

void glpk_error(void*) {
  jump_to_landing();
}

// Everything GLPK would print is dropped.
int glpk_swallow(void*, const char*) {
  return 1;
}

}  // namespace

void prepare_solver_libraries() {
  static std::once_flag gmp_prepared;
  std::call_once(gmp_prepared, [] {
    mp_set_memory_functions(gmp_allocate, gmp_reallocate, gmp_free);
    __flint_set_memory_functions(flint_allocate, flint_allocate_zeroed, flint_reallocate,
                                 flint_free);
  });
  solver_thread.lost = false;
  // 0: set up now, 1: already set up; anything else leaves no environment,
  // and any later call would print and abort.
  if (const int status = glp_init_env(); status != 0 && status != 1) {
    throw system::out_of_memory(system::where::memory_solver);
  }
  glp_error_hook(glpk_error, nullptr);
  glp_term_hook(glpk_swallow, nullptr);
  glp_term_out(GLP_OFF);
}

void release_solver_libraries() {
  if (!solver_thread.lost) {
    glp_free_env();
  }
}

SolverLanding*& current_solver_landing() {
  return solver_thread.landing;
}

bool solver_state_lost() {
  return solver_thread.lost;
}

void raise_solver_failure() {
  // GLPK's state is not to be trusted after an error inside it: everything
  // it holds is released at once, as its manual asks.
  if (!solver_thread.lost) {
    solver_thread.lost = true;
    glp_free_env();
  }
  throw system::out_of_memory(system::where::memory_solver);
}

}  // namespace trainers::separability
