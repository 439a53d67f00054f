#include "training/separability.h"

#include <glpk.h>
#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "training/solver_memory.h"

namespace trainset {
namespace {

__extension__ typedef __int128 Int128;

bool is_counted(PatternValue target) {
  return target == 0 || target == 1;
}

// w·x summed exactly: |x| <= 2^15, |w| < 2^63 and n <= 255 keep it below 2^86.
Int128 exact_dot(std::span<const PatternValue> x, std::span<const std::int64_t> w) {
  Int128 s = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    s += Int128{x[i]} * w[i];
  }
  return s;
}

bool on_its_side(Int128 s, PatternValue target) {
  return target == 1 ? s > 0 : s <= 0;
}

// The bounds of one floating-point solve: iterations per row and column of
// the program plus a base, and milliseconds.
constexpr int FLOAT_ITERATIONS_PER_LINE = 20;
constexpr int FLOAT_ITERATIONS_BASE = 1000;
constexpr int FLOAT_MILLISECONDS = 2000;

// How much work the perceptron witness search may do, counted as n + 16
// units a step (a few milliseconds). It also keeps the 64-bit sums safe:
// after fewer than 2^22 corrections every |w[i]| stays below 2^22 * 2^15,
// so |w·x| < 255 * 2^37 * 2^15 < 2^60.
constexpr std::int64_t PERCEPTRON_WORK = std::int64_t{1} << 22;

// The perceptron rule in 64-bit integers over the counted patterns, from zero
// weights, epoch by epoch until one makes no correction or the work runs out.
// Its weights separate the set when it ends: every pattern was on its side
// during the last epoch and the weights did not change in it.
std::optional<std::vector<std::int64_t>> perceptron_witness(const PatternMatrix& patterns,
                                                            std::span<const PatternValue> targets) {
  std::vector<std::int64_t> w(static_cast<std::size_t>(patterns.n), 0);
  const std::int64_t epoch_work = std::int64_t{patterns.count} * (patterns.n + 16);
  for (std::int64_t work = 0; work <= PERCEPTRON_WORK; work += epoch_work) {
    bool corrected = false;
    for (int k = 1; k <= patterns.count; ++k) {
      const PatternValue target = targets[static_cast<std::size_t>(k - 1)];
      if (!is_counted(target)) {
        continue;
      }
      const std::span<const PatternValue> x = patterns.pattern(k);
      std::int64_t s = 0;  // net input
      for (int i = 0; i < patterns.n; ++i) {
        s += x[i] * w[i];
      }
      if (s <= 0 && target == 1) {
        for (int i = 0; i < patterns.n; ++i) {
          w[i] += x[i];
        }
        corrected = true;
      } else if (s > 0 && target == 0) {
        for (int i = 0; i < patterns.n; ++i) {
          w[i] -= x[i];
        }
        corrected = true;
      }
    }
    if (!corrected) {
      return w;
    }
  }
  return std::nullopt;
}

// Separability of a subset of the counted patterns as a linear program over
// Farkas multipliers, one column y[j] >= 0 for each counted pattern j:
//
//   rows 1 ... n:  sum over j of s[j] * x[j][i] * y[j] = 0   (s = +1 for target 1, -1 for 0)
//   row n + 1:     sum over target-1 j of y[j] <= 1
//
// A pattern left out of the subset has its column fixed at 0. The set is
// separable exactly when every feasible y has y[j] = 0 for all target-1 j
// (Farkas' lemma), so maximising the sum of the target-1 y[j] gives 0 for a
// separable set and 1 for one that is not; the y of the latter is the proof.
//
// Maximising the sum of every y[j] instead has, by duality, the row duals w
// with w·x >= 1 for target 1 and w·x <= -1 for target 0 at the optimum 0: a
// separating vector with a margin, which the floating solver finds and which
// survives rounding to integers. With the bias component 1 in every pattern
// the two questions agree (a non-negative combination of target-0 patterns
// is never 0), and the exact solver decides the first one.
class FarkasProgram {
 public:
  FarkasProgram(const PatternMatrix& patterns, std::span<const PatternValue> targets,
                std::vector<int> counted)
      : patterns_(patterns),
        targets_(targets),
        counted_(std::move(counted)),
        active_(counted_.size() + 1, true),
        lp_(nullptr) {
    const int n = patterns.n;
    const int columns = static_cast<int>(counted_.size());
    std::vector<int> index(static_cast<std::size_t>(n) + 2);
    std::vector<double> value(static_cast<std::size_t>(n) + 2);
    guarded_solver_call([&] {
      lp_ = glp_create_prob();
      glp_set_obj_dir(lp_, GLP_MAX);
      glp_add_rows(lp_, n + 1);
      for (int i = 1; i <= n; ++i) {
        glp_set_row_bnds(lp_, i, GLP_FX, 0.0, 0.0);
      }
      glp_set_row_bnds(lp_, n + 1, GLP_UP, 0.0, 1.0);
      if (columns > 0) {
        glp_add_cols(lp_, columns);
      }
      for (int j = 1; j <= columns; ++j) {
        const bool one = target_of_column(j) == 1;
        const std::span<const PatternValue> x = patterns.pattern(pattern_of_column(j));
        int length = 0;
        for (int i = 1; i <= n; ++i) {
          if (x[static_cast<std::size_t>(i - 1)] != 0) {
            ++length;
            index[static_cast<std::size_t>(length)] = i;
            value[static_cast<std::size_t>(length)] = (one ? 1.0 : -1.0) * x[i - 1];
          }
        }
        if (one) {
          ++length;
          index[static_cast<std::size_t>(length)] = n + 1;
          value[static_cast<std::size_t>(length)] = 1.0;
        }
        glp_set_mat_col(lp_, j, length, index.data(), value.data());
        glp_set_col_bnds(lp_, j, GLP_LO, 0.0, 0.0);
      }
    });
    // A floating solve of a degenerate program can cycle for ever; it is cut
    // off well beyond what an honest solve of this size takes (a few hundred
    // iterations from the standard basis, a few from a warm one), and in time.
    glp_init_smcp(&float_parm_);
    float_parm_.msg_lev = GLP_MSG_OFF;
    float_parm_.presolve = GLP_OFF;
    float_parm_.it_lim = FLOAT_ITERATIONS_PER_LINE * (n + 1 + columns) + FLOAT_ITERATIONS_BASE;
    float_parm_.tm_lim = FLOAT_MILLISECONDS;
    // The second try takes another path through a degenerate vertex: the
    // textbook pricing and ratio test instead of the steepest edge and Harris'.
    fresh_parm_ = float_parm_;
    fresh_parm_.pricing = GLP_PT_STD;
    fresh_parm_.r_test = GLP_RT_STD;
    glp_init_smcp(&exact_parm_);
    exact_parm_.msg_lev = GLP_MSG_OFF;
  }
  // After a failure inside GLPK its problem objects are gone already.
  ~FarkasProgram() {
    if (lp_ != nullptr && !solver_state_lost()) {
      glp_delete_prob(lp_);
    }
  }
  FarkasProgram(const FarkasProgram&) = delete;
  FarkasProgram& operator=(const FarkasProgram&) = delete;

  int columns() const { return static_cast<int>(counted_.size()); }
  int pattern_of_column(int j) const { return counted_[static_cast<std::size_t>(j - 1)]; }
  bool active(int j) const { return active_[static_cast<std::size_t>(j)]; }

  // Puts column j into the subset, or leaves it out.
  void set_active(int j, bool on) {
    if (active_[static_cast<std::size_t>(j)] == on) {
      return;
    }
    active_[static_cast<std::size_t>(j)] = on;
    glp_set_col_bnds(lp_, j, on ? GLP_LO : GLP_FX, 0.0, 0.0);
  }

  struct Answer {
    bool separable = false;
    std::vector<std::int64_t> weights;  // when separable and asked for; may be empty
    std::vector<int> proof;             // when not: columns that hold the proof, ascending
  };

  // Decides the current subset. A separable answer is always exact; an
  // inseparable one is exact only when `exact_inseparable`, and otherwise may
  // rest on the floating-point solver alone (its proof then too), to be
  // confirmed later. Weights are looked for only when asked.
  Answer decide(bool exact_inseparable, bool want_weights, SeparabilityVerdict::Work& work) {
    Answer answer;
    bool any_one = false;
    for (int j = 1; j <= columns(); ++j) {
      any_one = any_one || (active(j) && target_of_column(j) == 1);
    }
    if (!any_one) {
      // Nothing has to fire: the zero weights separate.
      answer.separable = true;
      answer.weights.assign(static_cast<std::size_t>(patterns_.n), 0);
      return answer;
    }

    set_margin_objective(true);
    if (solve_float(work)) {
      if (glp_get_obj_val(lp_) < 0.5) {
        if (std::optional<std::vector<std::int64_t>> w = rounded_duals()) {
          answer.separable = true;
          answer.weights = std::move(*w);
          return answer;
        }
        ++work.rounding_misses;
      } else if (!exact_inseparable) {
        answer.proof = positive_active_columns();
        return answer;
      }
    }

    set_margin_objective(false);
    release_factors();
    solve_exact(work);
    if (glp_get_obj_val(lp_) > 0.5) {
      // Optimum 1: the multipliers prove the subset inseparable.
      answer.proof = basic_active_columns();
      return answer;
    }
    answer.separable = true;
    if (want_weights) {
      set_margin_objective(true);
      solve_exact(work);
      if (glp_get_status(lp_) == GLP_OPT && glp_get_obj_val(lp_) < 0.5) {
        if (std::optional<std::vector<std::int64_t>> w = rounded_duals()) {
          answer.weights = std::move(*w);
        }
      }
    }
    return answer;
  }

 private:
  // The problem keeps the LU factors of its last basis for the floating
  // solver's next warm start. The rational simplex factors the basis anew
  // in its own numbers, so before it runs the problem is replaced by a copy
  // that keeps the basis (the statuses of rows and columns) but not those
  // factors, and the two are never held together.
  void release_factors() {
    guarded_solver_call([&] {
      glp_prob* const copy = glp_create_prob();
      glp_copy_prob(copy, lp_, GLP_OFF);
      glp_delete_prob(lp_);
      lp_ = copy;
    });
  }

  // The columns whose floating multipliers are clearly above 0; all basic
  // columns if none is. Only a later exact check can confirm them.
  std::vector<int> positive_active_columns() const {
    std::vector<int> columns_in_proof;
    for (int j = 1; j <= columns(); ++j) {
      if (active(j) && glp_get_col_prim(lp_, j) > 1e-9) {
        columns_in_proof.push_back(j);
      }
    }
    return columns_in_proof.empty() ? basic_active_columns() : columns_in_proof;
  }

  // Only basic columns can be non-zero in the multipliers of a basic
  // solution; an exact zero cannot be told from a tiny value in a double.
  // Every active column if none is basic, which a solution proving the
  // subset inseparable never has.
  std::vector<int> basic_active_columns() const {
    std::vector<int> basic;
    std::vector<int> all;
    for (int j = 1; j <= columns(); ++j) {
      if (active(j)) {
        all.push_back(j);
        if (glp_get_col_stat(lp_, j) == GLP_BS) {
          basic.push_back(j);
        }
      }
    }
    return basic.empty() ? all : basic;
  }

  PatternValue target_of_column(int j) const {
    return targets_[static_cast<std::size_t>(pattern_of_column(j) - 1)];
  }

  // Objective coefficient 1 for every target-1 column, and for target-0
  // columns too when `margin`.
  void set_margin_objective(bool margin) {
    for (int j = 1; j <= columns(); ++j) {
      glp_set_obj_coef(lp_, j, target_of_column(j) == 1 || margin ? 1.0 : 0.0);
    }
  }

  // Runs the floating-point simplex from the current basis and, when that
  // does not end with an optimum (an unusable basis, a numerical failure, or
  // the iteration or time limit of a solve that cycles), once more from the
  // standard basis with the other pricing and ratio test. True when either
  // found an optimum; otherwise the caller decides by the rational simplex,
  // which starts from the standard basis.
  bool solve_float(SeparabilityVerdict::Work& work) {
    for (const glp_smcp* parm : {&float_parm_, &fresh_parm_}) {
      ++work.float_solves;
      int ret = 0;
      guarded_solver_call([&] { ret = glp_simplex(lp_, parm); });
      if (ret == 0 && glp_get_status(lp_) == GLP_OPT) {
        return true;
      }
      if (ret == GLP_EITLIM || ret == GLP_ETMLIM) {
        ++work.float_limits;
      }
      guarded_solver_call([&] { glp_std_basis(lp_); });
    }
    return false;
  }

  // Runs the rational simplex from the current basis. The program always
  // has the feasible point y = 0, and the target-1 columns are bounded, so
  // on a valid basis it ends with an optimum or, for the margin objective
  // on patterns without the bias, an unbounded ray.
  void solve_exact(SeparabilityVerdict::Work& work) {
    ++work.exact_solves;
    int ret = 0;
    guarded_solver_call([&] { ret = glp_exact(lp_, &exact_parm_); });
    if (ret == GLP_EBADB || ret == GLP_ESING) {
      // A basis that the floating solver accepted may still be exactly
      // singular; the standard basis (all rows basic) never is.
      ++work.exact_solves;
      guarded_solver_call([&] {
        glp_std_basis(lp_);
        ret = glp_exact(lp_, &exact_parm_);
      });
    }
    const int status = glp_get_status(lp_);
    if (ret != 0 || (status != GLP_OPT && status != GLP_UNBND)) {
      throw std::logic_error("rational simplex ended with code " + std::to_string(ret) +
                             ", status " + std::to_string(status));
    }
  }

  // The row duals of the margin program, scaled by a power of two and
  // rounded to integers, if that separates the current subset; smaller
  // scales are tried first, and the result is divided by its common factor.
  std::optional<std::vector<std::int64_t>> rounded_duals() const {
    const int n = patterns_.n;
    std::vector<double> dual(static_cast<std::size_t>(n));
    double largest = 0.0;
    for (int i = 1; i <= n; ++i) {
      dual[static_cast<std::size_t>(i - 1)] = glp_get_row_dual(lp_, i);
      largest = std::max(largest, std::fabs(dual[static_cast<std::size_t>(i - 1)]));
    }
    if (!(largest > 0.0) || !std::isfinite(largest)) {
      return std::nullopt;
    }
    std::vector<std::int64_t> w(static_cast<std::size_t>(n));
    for (const int bits : {24, 40, 56, 62}) {
      // The largest component becomes about 2^bits, below 2^63.
      const int scale = bits - 1 - std::ilogb(largest);
      for (const double sign : {1.0, -1.0}) {
        for (int i = 0; i < n; ++i) {
          w[static_cast<std::size_t>(i)] =
              std::llround(sign * std::ldexp(dual[static_cast<std::size_t>(i)], scale));
        }
        if (separates_active(w)) {
          std::int64_t common = 0;
          for (const std::int64_t c : w) {
            common = std::gcd(common, c);
          }
          if (common > 1) {
            for (std::int64_t& c : w) {
              c /= common;
            }
          }
          return w;
        }
      }
    }
    return std::nullopt;
  }

  bool separates_active(std::span<const std::int64_t> w) const {
    for (int j = 1; j <= columns(); ++j) {
      if (active(j) && !on_its_side(exact_dot(patterns_.pattern(pattern_of_column(j)), w),
                                    target_of_column(j))) {
        return false;
      }
    }
    return true;
  }

  const PatternMatrix& patterns_;
  std::span<const PatternValue> targets_;
  std::vector<int> counted_;  // column j is pattern counted_[j - 1]
  std::vector<bool> active_;  // active_[j] for column j
  glp_prob* lp_;
  glp_smcp float_parm_{};
  glp_smcp fresh_parm_{};
  glp_smcp exact_parm_{};
};

bool contains(const std::vector<int>& sorted, int j) {
  return std::binary_search(sorted.begin(), sorted.end(), j);
}

// The conflict that the deletion filter leaves, as columns. `proof` holds the
// columns of a proof that all columns together cannot be separated. Answers
// that a subset cannot be separated come from the floating-point solver
// unless `exact_inseparable`.
std::vector<int> find_conflict(FarkasProgram& program, std::vector<int> proof,
                               bool exact_inseparable, SeparabilityVerdict::Work& work) {
  // The shortest leading run of columns that cannot be separated ends at
  // `end`: columns 1 ... known_separable can be, columns 1 ... end cannot,
  // and `proof` lies within 1 ... end and holds end.
  int known_separable = 0;
  int end = proof.back();
  while (end - known_separable > 1) {
    const int middle = known_separable + (end - known_separable) / 2;
    for (int j = 1; j <= program.columns(); ++j) {
      program.set_active(j, j <= middle);
    }
    FarkasProgram::Answer answer = program.decide(exact_inseparable, false, work);
    if (answer.separable) {
      known_separable = middle;
    } else {
      proof = std::move(answer.proof);
      end = proof.back();
    }
  }

  // Deletion filter inside the run, from its end down: column j goes
  // whenever the columns still kept cannot be separated without it. A
  // column outside the current proof goes without a solve, since the proof
  // stays among the kept ones. Column `end` stays: columns 1 ... end - 1 can
  // be separated.
  for (int j = 1; j <= program.columns(); ++j) {
    program.set_active(j, j <= end);
  }
  for (int j = end - 1; j >= 1; --j) {
    program.set_active(j, false);
    if (!contains(proof, j)) {
      continue;
    }
    FarkasProgram::Answer answer = program.decide(exact_inseparable, false, work);
    if (answer.separable) {
      program.set_active(j, true);
    } else {
      proof = std::move(answer.proof);
    }
  }
  std::vector<int> conflict;
  for (int j = 1; j <= end; ++j) {
    if (program.active(j)) {
      conflict.push_back(j);
    }
  }
  return conflict;
}

// The verdict by linear programming, for a set that the perceptron did not
// separate quickly.
//
// Every answer that a subset can be separated is exact (integer weights
// checked exactly, or the rational simplex). Answers that one cannot are
// first taken from the floating-point solver, and the conflict found with
// them is then checked once by the rational simplex: it is a subset of every
// set that was answered inseparable on the way, so its being inseparable
// confirms all of those answers at once, and every answer was right. Should
// it be separable, the search is repeated with every answer exact.
void decide_by_programs(const PatternMatrix& patterns, std::span<const PatternValue> targets,
                        SeparabilityVerdict& verdict) {
  prepare_solver_libraries();
  std::vector<int> counted;
  for (int k = 1; k <= patterns.count; ++k) {
    if (is_counted(targets[static_cast<std::size_t>(k - 1)])) {
      counted.push_back(k);
    }
  }
  for (const bool exact_inseparable : {false, true}) {
    std::vector<int> numbers;
    {
      FarkasProgram program(patterns, targets, counted);
      FarkasProgram::Answer whole = program.decide(exact_inseparable, true, verdict.work);
      if (whole.separable) {
        verdict.weights = std::move(whole.weights);
        return;
      }
      const std::vector<int> conflict =
          find_conflict(program, std::move(whole.proof), exact_inseparable, verdict.work);
      for (const int j : conflict) {
        numbers.push_back(program.pattern_of_column(j));
      }
    }
    // The exact check runs on a program of the conflict's columns alone, so
    // that the rational simplex factors no more than it must. The search's
    // program (its matrix and the factors of its last basis) is released
    // first, so that the two are never held together.
    if (!exact_inseparable &&
        FarkasProgram(patterns, targets, numbers).decide(true, false, verdict.work).separable) {
      continue;
    }
    verdict.conflict = std::move(numbers);
    return;
  }
}

// How often a caller waiting for the solver hears that it is still working.
constexpr std::chrono::milliseconds STILL_WORKING_INTERVAL{50};

// The worker's stack: GLPK and GMP need little of it, and the default of the
// main thread's limit (8 MiB, say) would count in full against a limit of
// the address space.
constexpr std::size_t WORKER_STACK = std::size_t{512} * 1024;

// What the worker thread is given and gives back.
struct WorkerTask {
  const std::function<void()>* work;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

// Runs `work`, keeping what it throws; the solver libraries' state of this
// thread is released at its end.
void run_work(const std::function<void()>& work, std::exception_ptr& failure) {
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
  release_solver_libraries();
}

void* worker_main(void* argument) {
  auto& task = *static_cast<WorkerTask*>(argument);
  run_work(*task.work, task.failure);
  const std::lock_guard lock(task.mutex);
  task.done = true;
  task.finished.notify_one();
  return nullptr;
}

// Runs `work` on a thread of its own and, until it ends, calls
// `still_working` (when given) every STILL_WORKING_INTERVAL on this one;
// rethrows what `work` threw. GLPK keeps its state per thread, so all of a
// solve stays on the worker, which releases that state at its end. Where no
// thread can be started (no memory for its stack, a limit of processes),
// `work` runs on this thread, without the calls.
void run_beside(const std::function<void()>& still_working, const std::function<void()>& work) {
  // One malloc arena for every thread: a second one would reserve 64 MiB of
  // address space for the worker's few allocations.
  mallopt(M_ARENA_MAX, 1);
  WorkerTask task;
  task.work = &work;
  pthread_attr_t attributes;
  pthread_t worker;
  const bool started = pthread_attr_init(&attributes) == 0 &&
                       pthread_attr_setstacksize(&attributes, WORKER_STACK) == 0 &&
                       pthread_create(&worker, &attributes, worker_main, &task) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    run_work(work, task.failure);
  } else {
    {
      std::unique_lock lock(task.mutex);
      while (!task.finished.wait_for(lock, STILL_WORKING_INTERVAL, [&] { return task.done; })) {
        if (still_working) {
          lock.unlock();
          still_working();
          lock.lock();
        }
      }
    }
    pthread_join(worker, nullptr);
  }
  if (task.failure) {
    std::rethrow_exception(task.failure);
  }
}

}  // namespace

bool separates(const PatternMatrix& patterns, std::span<const PatternValue> targets,
               std::span<const std::int64_t> w) {
  for (int k = 1; k <= patterns.count; ++k) {
    const PatternValue target = targets[static_cast<std::size_t>(k - 1)];
    if (is_counted(target) && !on_its_side(exact_dot(patterns.pattern(k), w), target)) {
      return false;
    }
  }
  return true;
}

SeparabilityVerdict decide_separability(const PatternMatrix& patterns,
                                        std::span<const PatternValue> targets,
                                        const std::function<void()>& still_working) {
  SeparabilityVerdict verdict;
  if (std::optional<std::vector<std::int64_t>> w = perceptron_witness(patterns, targets)) {
    verdict.weights = std::move(*w);
    return verdict;
  }
  run_beside(still_working, [&] { decide_by_programs(patterns, targets, verdict); });
  return verdict;
}

}  // namespace trainset
