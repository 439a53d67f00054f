#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "perceptron/perceptron_step.h"
#include "perceptron/wrap.h"
#include "trainset/training_set.h"

namespace trainers::perceptron {

// The perceptron rule's epoch in vectors of 8 lanes of 16 bits (SSE2, which
// every x86-64 has): it learns exactly what perceptron_epoch learns, step for
// step, and can watch the 16-bit sums as WrapWatch's checked steps do.
//
// The weights are held in whole vectors, zero beyond the n components, so
// that every pattern is read as whole vectors too: the lanes past its end
// hold the first values of the next pattern, which meet weights of 0 in the
// net input and are masked out of the correction. The net input is the sum
// of the products modulo 2^32, net_input_32's, whose low 16 bits are the
// rule's s; the corrections wrap each weight to 16 bits, as correct<SIGN>.
// Patterns whose whole vectors would reach past the last pattern are copied
// into a vector of their own, padded with zeros.

#if defined(__SSE2__)
inline constexpr bool LANE_EPOCHS = true;
#else
// Elsewhere the watch runs the rule's own epochs.
inline constexpr bool LANE_EPOCHS = false;
#endif

// What an epoch in lanes checks of the 16-bit arithmetic against the rule
// in whole numbers, until the first wrap.
enum class LaneCheck {
  none,                   // nothing: a bound proved every sum inside 16 bits, or a wrap was found
  net_input,              // the 32-bit net input of every step, which a bound proved exact
  net_input_and_weights,  // also every correction's weights, which the bound could not
};

// Values per vector.
inline constexpr int LANES = 8;

// The weights of a run in whole vectors of LANES values.
class LaneWeights {
 public:
  // Takes the n = w.size() weights, zero beyond them. REQUIRES: 1 <= n <= 255.
  void load(std::span<const Weight> w) {
    n_ = static_cast<int>(w.size());
    vectors_ = (n_ + LANES - 1) / LANES;
    std::copy(w.begin(), w.end(), lanes_.begin());
    std::fill(lanes_.begin() + n_, lanes_.end(), Weight{0});
    // The lanes of the last vector that belong to the n components.
    const int used = n_ - (vectors_ - 1) * LANES;
    for (int i = 0; i < LANES; ++i) {
      last_mask_[static_cast<std::size_t>(i)] = static_cast<Weight>(i < used ? -1 : 0);
    }
  }
  // Gives the n weights back into `w`. REQUIRES: w.size() == n.
  void store(std::span<Weight> w) const {
    std::copy(lanes_.begin(), lanes_.begin() + n_, w.begin());
  }

  // The most values a pattern is read as.
  static constexpr int CAPACITY = (trainset::MAX_COMPONENTS + LANES - 1) / LANES * LANES;

  // The values read per pattern: whole vectors covering n.
  int width() const { return vectors_ * LANES; }
  const Weight* data() const { return lanes_.data(); }

#if defined(__SSE2__)
  // net_input_32 of the pattern whose width() values start at `x`; those
  // past n may be anything.
  std::int32_t net_input(const trainset::PatternValue* x) const {
    __m128i even = _mm_setzero_si128();
    __m128i odd = _mm_setzero_si128();
    int v = 0;
    // Two sums, so that the additions of one vector need not wait for the
    // other's.
    for (; v + 2 <= vectors_; v += 2) {
      even = _mm_add_epi32(even, _mm_madd_epi16(load_x(x, v), load_w(v)));
      odd = _mm_add_epi32(odd, _mm_madd_epi16(load_x(x, v + 1), load_w(v + 1)));
    }
    if (v < vectors_) {
      even = _mm_add_epi32(even, _mm_madd_epi16(load_x(x, v), load_w(v)));
    }
    __m128i sum = _mm_add_epi32(even, odd);
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return _mm_cvtsi128_si32(sum);
  }

  // correct<SIGN> of the pattern at `x`, as net_input reads it.
  template <int SIGN>
  void correct(const trainset::PatternValue* x) {
    const int last = vectors_ - 1;
    for (int v = 0; v < last; ++v) {
      store_w(v, step<SIGN>(load_w(v), load_x(x, v)));
    }
    store_w(last, step<SIGN>(load_w(last), masked_last(x)));
  }

  // True when correct<SIGN> of the pattern at `x` takes some weight outside
  // 16 bits: its wrapped sum differs from the saturated one. Only reads.
  template <int SIGN>
  bool leaves_16_bits(const trainset::PatternValue* x) const {
    const int last = vectors_ - 1;
    __m128i differ = _mm_setzero_si128();
    for (int v = 0; v <= last; ++v) {
      const __m128i w = load_w(v);
      const __m128i xv = v < last ? load_x(x, v) : masked_last(x);
      const __m128i wrapped = step<SIGN>(w, xv);
      const __m128i saturated = SIGN > 0 ? _mm_adds_epi16(w, xv) : _mm_subs_epi16(w, xv);
      differ = _mm_or_si128(differ, _mm_xor_si128(wrapped, saturated));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi16(differ, _mm_setzero_si128())) != 0xFFFF;
  }

 private:
  template <int SIGN>
  static __m128i step(__m128i w, __m128i x) {
    return SIGN > 0 ? _mm_add_epi16(w, x) : _mm_sub_epi16(w, x);
  }
  static __m128i load_x(const trainset::PatternValue* x, int v) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + v * LANES));
  }
  __m128i masked_last(const trainset::PatternValue* x) const {
    return _mm_and_si128(load_x(x, vectors_ - 1),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(last_mask_.data())));
  }
  __m128i load_w(int v) const {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes_.data() + v * LANES));
  }
  void store_w(int v, __m128i w) {
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes_.data() + v * LANES), w);
  }
#endif

 private:
  int n_ = 0;
  int vectors_ = 0;
  alignas(16) std::array<Weight, CAPACITY> lanes_{};
  alignas(16) std::array<Weight, LANES> last_mask_{};
};

#if defined(__SSE2__)

// perceptron_step on the weights in lanes, for the pattern k whose values
// start at `x` (width() of them readable), with the checks of CHECK until
// `wrapped`: watched_correction on the 32-bit net input, and watch_weights
// before a correction that leaves 16 bits. REQUIRES: `wrapped` false unless
// CHECK is none. Returns true after
// a correction, and `wrapped` true after a wrap, which `wrap` tells.
template <LaneCheck CHECK>
inline bool lane_step(int k, const trainset::TrainingSet& set, const trainset::PatternValue* x,
                      LaneWeights& w, Wrap& wrap, bool& wrapped) {
  const std::int32_t sum = w.net_input(x);  // exact, where CHECK is not none
  const trainset::PatternValue target = set.target(k);
  const int sign = CHECK == LaneCheck::none ? correction(static_cast<Weight>(sum), target)
                                            : watched_correction(sum, target, wrap, wrapped);
  switch (sign) {
    case 1:
      if constexpr (CHECK == LaneCheck::net_input_and_weights) {
        if (!wrapped && w.leaves_16_bits<1>(x)) [[unlikely]] {
          watch_weights<1>(set.n, x, w.data(), wrap, wrapped);
        }
      }
      w.correct<1>(x);
      return true;
    case -1:
      if constexpr (CHECK == LaneCheck::net_input_and_weights) {
        if (!wrapped && w.leaves_16_bits<-1>(x)) [[unlikely]] {
          watch_weights<-1>(set.n, x, w.data(), wrap, wrapped);
        }
      }
      w.correct<-1>(x);
      return true;
    default:
      return false;
  }
}

// One epoch as perceptron_epoch over `all`, patterns 1 ... set.pattern_count
// one after another (all_patterns), from and into the weights `w`, with the
// checks of CHECK until the first wrap: `wrapped` true after it, `wrap` its
// pattern, what and values (the epoch is the caller's). Returns the number
// of corrections. REQUIRES: all.size() == set.pattern_count * set.n, w.size()
// == set.n, and `wrapped` false unless CHECK is none.
template <LaneCheck CHECK>
std::int64_t lane_epoch(std::span<const trainset::PatternValue> all,
                        const trainset::TrainingSet& set, std::span<Weight> w, Wrap& wrap,
                        bool& wrapped) {
  LaneWeights lanes;
  lanes.load(w);
  const int n = set.n;
  const int width = lanes.width();
  const auto values = static_cast<std::int64_t>(all.size());
  // Patterns 1 ... inside can be read as whole vectors where they lie.
  const auto inside = static_cast<int>(std::clamp<std::int64_t>(
      values < width ? 0 : (values - width) / n + 1, 0, set.pattern_count));
  std::int64_t corrections = 0;
  const trainset::PatternValue* x = all.data();
  int k = 1;
  for (; k <= inside; ++k, x += n) {
    corrections += lane_step<CHECK>(k, set, x, lanes, wrap, wrapped) ? 1 : 0;
    if constexpr (CHECK != LaneCheck::none) {
      if (wrapped) [[unlikely]] {
        // The rest of the epoch unchecked, as WrapWatch runs it.
        wrap.pattern = k;
        for (++k, x += n; k <= inside; ++k, x += n) {
          corrections += lane_step<LaneCheck::none>(k, set, x, lanes, wrap, wrapped) ? 1 : 0;
        }
        break;
      }
    }
  }
  // The last few, each copied into whole vectors.
  alignas(16) std::array<trainset::PatternValue, LaneWeights::CAPACITY> padded{};
  for (; k <= set.pattern_count; ++k, x += n) {
    std::copy(x, x + n, padded.begin());
    const bool was_wrapped = wrapped;
    corrections +=
        (was_wrapped ? lane_step<LaneCheck::none>(k, set, padded.data(), lanes, wrap, wrapped)
                     : lane_step<CHECK>(k, set, padded.data(), lanes, wrap, wrapped))
            ? 1
            : 0;
    if (wrapped && !was_wrapped) {
      wrap.pattern = k;
    }
  }
  lanes.store(w);
  return corrections;
}

#endif

}  // namespace trainers::perceptron
