#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace trainers::training {

// Told after every epoch of a training run: the epochs completed so far, how
// many patterns the epoch got wrong (the errors of the delta rule, the
// corrections of the perceptron rule) and the weights at its end. Counts are
// 64-bit, so a run of more than 2^31 epochs is counted right.
template <typename Weight>
using EpochWatch =
    std::function<void(std::int64_t epochs, std::int64_t mistakes, std::span<const Weight> w)>;

}  // namespace trainers::training
