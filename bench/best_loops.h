#pragma once

#include <cstdint>
#include <span>

#include "perceptron/perceptron_training.h"
#include "trainset/training_set.h"

namespace bench {

// One epoch of each rule over pattern vectors held in memory, written as fast
// as the rule allows: a single loop over the patterns with the learning step
// written out inside it, each pattern read where it lies (pattern k at
// vectors[(k - 1) * set.n]), and no call per pattern. They compute exactly
// what delta::delta_epoch and perceptron::perceptron_epoch compute from the
// same vectors: the delta rule's net input keeps its order of additions, so
// only the weight updates vectorise; the perceptron rule's 16-bit sums
// vectorise in full.

// Returns the epoch error E and leaves the weights in `w`.
double delta_epoch_in_memory(std::span<const trainers::trainset::PatternValue> vectors,
                             const trainers::trainset::TrainingSet& set, std::span<double> w);

// Returns the number of corrections and leaves the weights in `w`.
std::int32_t perceptron_epoch_in_memory(std::span<const trainers::trainset::PatternValue> vectors,
                                        const trainers::trainset::TrainingSet& set,
                                        std::span<trainers::perceptron::Weight> w);

}  // namespace bench
