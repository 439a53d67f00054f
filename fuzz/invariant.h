#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace trainers::fuzzing {

// A broken invariant ends the run at once, so that libFuzzer keeps the input
// that broke it.
[[noreturn]] inline void broken(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

inline void check(bool holds, const std::string& what) {
  if (!holds) {
    broken(what);
  }
}

}  // namespace trainers::fuzzing
