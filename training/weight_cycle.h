#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace trainers::training {

// Recognises a training run that can never end. An epoch is a pure function
// of the weights at its start, so once the weights at the end of an epoch
// equal those at the end of an earlier one, the run repeats for ever.
//
// Brent's cycle detection over the end-of-epoch weights: `saved_` holds the
// weights at a power-of-two checkpoint (the zero weights before epoch 1 at
// first), `lam_` the epochs since. Memory stays one weight vector; no epoch
// is run twice. Both counts are 64-bit: a run may pass 2^31 epochs.
template <typename Weight>
class WeightCycle {
 public:
  explicit WeightCycle(std::size_t n) : saved_(n, Weight{}) {}

  // Resumes a check whose checkpoint holds `saved`, taken `lam` epochs ago,
  // with the next checkpoint due at `power` epochs since it: how tests reach
  // the state of a long run without running it.
  // REQUIRES: 0 <= lam < power, power a power of two.
  WeightCycle(std::vector<Weight> saved, std::int64_t power, std::int64_t lam)
      : saved_(std::move(saved)), power_(power), lam_(lam) {}

  // Call after every epoch that did not end the run by its own stopping rule.
  // Returns the period when `w` repeats earlier end-of-epoch weights.
  std::optional<std::int64_t> after_epoch(std::span<const Weight> w) {
    ++lam_;
    if (std::equal(w.begin(), w.end(), saved_.begin(), saved_.end())) {
      return lam_;
    }
    if (lam_ == power_) {
      saved_.assign(w.begin(), w.end());
      power_ *= 2;
      lam_ = 0;
    }
    return std::nullopt;
  }

 private:
  std::vector<Weight> saved_;
  std::int64_t power_ = 1;
  std::int64_t lam_ = 0;
};

}  // namespace trainers::training
