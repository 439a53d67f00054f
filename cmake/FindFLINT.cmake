# Finds FLINT, the Fast Library for Number Theory (Debian: libflint-dev).
# Its headers include GMP's and MPFR's, which libflint-dev brings.
#
# Defines FLINT_FOUND and the imported target FLINT::flint.
find_path(FLINT_INCLUDE_DIR flint/fmpz.h)
find_path(FLINT_MPFR_INCLUDE_DIR mpfr.h)
find_library(FLINT_LIBRARY flint)
find_package(GMP QUIET)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(FLINT
  REQUIRED_VARS FLINT_LIBRARY FLINT_INCLUDE_DIR FLINT_MPFR_INCLUDE_DIR GMP_FOUND)

if(FLINT_FOUND AND NOT TARGET FLINT::flint)
  add_library(FLINT::flint UNKNOWN IMPORTED)
  set_target_properties(FLINT::flint PROPERTIES
    IMPORTED_LOCATION "${FLINT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${FLINT_INCLUDE_DIR};${FLINT_MPFR_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES GMP::gmp)
endif()
mark_as_advanced(FLINT_INCLUDE_DIR FLINT_MPFR_INCLUDE_DIR FLINT_LIBRARY)
