#pragma once

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>
#include <flint/fmpz_vec.h>

#include <memory>
#include <string>

namespace trainers::separability {

// FLINT's numbers as objects that free themselves, for the check's exact
// integer arithmetic.

// One FLINT integer, 0 at first.
class Integer {
 public:
  Integer() { fmpz_init(value_); }
  ~Integer() { fmpz_clear(value_); }
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;

  fmpz* get() { return value_; }
  const fmpz* get() const { return value_; }

 private:
  fmpz_t value_;
};

// A vector of `length` FLINT integers, all 0 at first.
class IntegerVector {
 public:
  explicit IntegerVector(slong length) : length_(length), values_(_fmpz_vec_init(length)) {}
  ~IntegerVector() { _fmpz_vec_clear(values_, length_); }
  IntegerVector(const IntegerVector&) = delete;
  IntegerVector& operator=(const IntegerVector&) = delete;

  // Component i, 0 <= i < length.
  fmpz* at(slong i) { return values_ + i; }
  const fmpz* at(slong i) const { return values_ + i; }
  fmpz* data() { return values_; }

 private:
  slong length_;
  fmpz* values_;
};

// A matrix of FLINT integers, all 0 at first.
class IntegerMatrix {
 public:
  IntegerMatrix(slong rows, slong columns) { fmpz_mat_init(matrix_, rows, columns); }
  ~IntegerMatrix() { fmpz_mat_clear(matrix_); }
  IntegerMatrix(const IntegerMatrix&) = delete;
  IntegerMatrix& operator=(const IntegerMatrix&) = delete;

  // Entry (i, k), both 0-based.
  fmpz* at(slong i, slong k) { return fmpz_mat_entry(matrix_, i, k); }
  const fmpz* at(slong i, slong k) const { return fmpz_mat_entry(matrix_, i, k); }
  fmpz_mat_struct* get() { return matrix_; }

 private:
  fmpz_mat_t matrix_;
};

// The decimal digits of `value`, a minus sign before them if it is below 0.
inline std::string decimal(const fmpz* value) {
  const std::unique_ptr<char, decltype(&flint_free)> text(fmpz_get_str(nullptr, 10, value),
                                                          &flint_free);
  return std::string(text.get());
}

// Frees the FLINT caches of the calling thread when it goes, after every
// FLINT number declared after it has gone.
class FlintCaches {
 public:
  FlintCaches() = default;
  ~FlintCaches() { flint_cleanup(); }
  FlintCaches(const FlintCaches&) = delete;
  FlintCaches& operator=(const FlintCaches&) = delete;
};

}  // namespace trainers::separability
