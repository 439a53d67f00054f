#pragma once

#include <functional>

namespace trainers::separability {

// Runs `work` on a thread of its own and, until it ends, calls
// `still_working` (when given) every STILL_WORKING_INTERVAL on this one;
// rethrows what `work` threw. GLPK keeps its state per thread, so all of a
// solve stays on the worker, which releases that state at its end. Where no
// thread can be started (no memory for its stack, a limit of processes),
// `work` runs on this thread, without the calls.
void run_beside(const std::function<void()>& still_working, const std::function<void()>& work);

}  // namespace trainers::separability
