#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plot/epoch_columns.h"
#include "training/departure.h"
#include "trainset/memory_patterns.h"
#include "trainset/training_set.h"
#include "trainset/training_text.h"

namespace trainers::plot {

// The learning rule to train by, with the limits of its program.
enum class Rule { delta, perceptron };

// The name of a rule as the command line and the picture give it.
std::string_view rule_name(Rule rule);

// The limits of the program of `rule`: strict for the delta rule, lenient for
// the perceptron rule.
trainset::LimitPolicy rule_limits(Rule rule);

// A training set read into memory, with its labels.
struct PlotSet {
  trainset::TrainingSet set;                    // n, the pattern count and the targets
  trainset::PatternMatrix patterns;             // every pattern's inputs and its bias value 1
  std::vector<std::string> labels;              // labels[k - 1]: pattern k's label (its start)
  std::vector<trainset::TextWarning> warnings;  // what the conversion warned about
};

// Reads the training text `text_name` as the program of `rule` converts it,
// with the same limits, warnings and run-time errors, into memory.
PlotSet read_plot_set(const std::string& text_name, Rule rule);

// How a training run for the picture ended, as its program reports it.
enum class Ending {
  stable,              // an epoch without error (delta) or correction (perceptron)
  repeating,           // the end-of-epoch weights repeat: training never ends
  not_separable,       // no weight vector separates the set: refused before training
  unreachable_target,  // the delta rule: a target other than 0 or 1, refused before training
  stopped,             // stopped before its end: at the epochs asked for, or by an interrupt
};

// Why a run was stopped before its end.
enum class Stop { max_epochs, interrupt };

// Everything the picture shows of a run.
struct TrainingRecord {
  Rule rule = Rule::perceptron;
  Ending ending = Ending::stable;
  std::int64_t epochs = 0;
  std::int64_t corrections = 0;  // the perceptron rule: corrections over the whole run
  std::int64_t mistakes = 0;     // errors or corrections over all the epochs run
  Stop stop = Stop::max_epochs;  // Ending::stopped: why
  std::int64_t period = 0;       // Ending::repeating: the period of the weights
  // A refused set trained anyway (--max-epochs): the first epoch of the
  // first repeat of the weights, which recurs from there on, else 0.
  std::int64_t repeat_start = 0;
  std::vector<int> conflict = {};             // Ending::not_separable: the patterns of one conflict
  std::vector<std::string> multipliers = {};  // Ending::not_separable: the conflict's proof
  int unreachable = 0;                        // Ending::unreachable_target: the pattern
  std::vector<double> weights = {};           // at the end of the run (zero when refused)
  EpochColumns history = {};                  // every epoch, summarised
  std::optional<training::Departure> departure = std::nullopt;  // the first wrap of 16-bit sums
  // Ending::stable after a wrap: the patterns the final weights give the
  // wrong output in whole numbers.
  std::vector<int> wrong_in_whole_numbers = {};

  // True when training could never end.
  bool never_ends() const { return ending != Ending::stable && ending != Ending::stopped; }
};

// Told of every epoch as it ends: its number, its mistakes (errors of the
// delta rule, corrections of the perceptron rule) and the weights at its end.
using EpochTrace =
    std::function<void(std::int64_t epochs, std::int64_t mistakes, std::span<const double> w)>;

// A weight as the trace and the picture write it: a whole number in decimal
// ("-20"), any other value in the shortest form that reads back the same.
std::string weight_text(double w);

// What may stop a run before its end: a number of epochs, after which it
// stops unless its last epoch ended it; `interrupted`, asked after every
// epoch, when it says so.
struct TrainingStops {
  std::optional<std::int64_t> max_epochs = std::nullopt;
  std::function<bool()> interrupted = {};
};

// The stops of training_plot: after `max_epochs` when given, and after the
// epoch in which a keyboard interrupt comes. Interrupts are held from the
// first epoch on (trainset::hold_interrupts): before, while the check runs,
// one still ends the process at once.
TrainingStops program_stops(std::optional<std::int64_t> max_epochs);

// Trains by `rule` on `plot_set` with the rule code of its program, with the
// same checks before the first epoch. `trace`, when given, is told of every
// epoch; `checking`, now and then while the check whether weights can
// separate the set is running; `departed`, of the first wrap of the
// perceptron rule's 16-bit sums as it happens. Throws RuntimeError as the
// program would. A run that `stops` ends is Ending::stopped with the
// epochs run so far and the weights after the last of them. A set that no
// weights separate is refused as its program refuses it (Ending::
// not_separable), but with `stops.max_epochs` it is trained all the same up
// to that epoch, on past any repeat of the weights, to show that training
// never ends: its epochs are kept as any run's are.
TrainingRecord train_for_plot(const PlotSet& plot_set, Rule rule, const EpochTrace& trace = {},
                              const std::function<void()>& checking = {},
                              const training::DepartureWatch& departed = {},
                              const TrainingStops& stops = {});

}  // namespace trainers::plot
