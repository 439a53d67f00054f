# Finds librsvg, which renders SVG through cairo, with cairo itself, by
# their pkg-config files (Debian: librsvg2-dev, which brings libcairo2-dev
# and pkg-config).
#
# Defines Rsvg_FOUND and the imported target Rsvg::rsvg.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(RSVG QUIET IMPORTED_TARGET GLOBAL librsvg-2.0>=2.52 cairo)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Rsvg REQUIRED_VARS RSVG_LINK_LIBRARIES)

if(Rsvg_FOUND AND NOT TARGET Rsvg::rsvg)
  add_library(Rsvg::rsvg ALIAS PkgConfig::RSVG)
endif()
