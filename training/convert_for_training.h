#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/console.h"
#include "trainset/file_names.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"
#include "trainset/training_text.h"

namespace trainers::training {

// How long a run waits for a store that another run holds before it says so.
inline constexpr std::chrono::milliseconds STORE_WAIT_TOLD{1000};

// A trainer's conversion into `store`, which stays locked for training
// (PatternStore::create_store): while another run holds the lock, a status
// line on the console's diagnostics says so, starting with `program`, and
// after STORE_WAIT_TOLD a line there says it once (store_wait_line).
// `later` is refused as the store is (StoreSink). The warnings, with the
// rule's `odd_target` consequence of a target neither 0 nor 1, and its
// `odd_targets` consequence of more than one (tell_target_not_0_or_1), go to
// the diagnostics (warning_lines), and are returned. The labels, the first
// KEPT_LABEL bytes of each, go into `labels` when it is given.
std::vector<trainset::TextWarning> convert_for_training(
    const system::Console& console, std::string_view program, const trainset::FileNames& names,
    trainset::TrainingSet& set, trainset::LimitPolicy policy, trainset::PatternStore& store,
    std::optional<trainset::LaterOutput> later = std::nullopt, std::string_view odd_target = {},
    std::string_view odd_targets = {}, std::vector<std::string>* labels = nullptr);

}  // namespace trainers::training
