# Lints one man page: its sections in man-pages(7) order, then both formatters
# a Debian system reads it with, groff's man macros with every warning on and
# mandoc's strict checker. Either tool's complaint fails the test; a missing
# tool skips that part.
#   cmake -DPAGE=build/man/delta_trainer.1 -P lint_man_page.cmake
cmake_minimum_required(VERSION 3.25)

# Sections in the order of man-pages(7); a page may leave any out.
set(order NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES NOTES CAVEATS
  BUGS EXAMPLES "SEE ALSO")
file(STRINGS "${PAGE}" headings REGEX "^\\.SH ")
set(last -1)
foreach(heading IN LISTS headings)
  string(REGEX REPLACE "^\\.SH +\"?([^\"]*)\"?$" "\\1" section "${heading}")
  list(FIND order "${section}" at)
  if(at EQUAL -1 OR at LESS_EQUAL last)
    message(FATAL_ERROR "${PAGE}: section ${section} is not in man-pages(7) order (${order})")
  endif()
  set(last ${at})
endforeach()

# The examples a page of the build tree names must be there to read: a page
# read with man -l before installing points at the source tree's examples.
file(READ "${PAGE}" text)
string(REGEX MATCHALL "[^ \\]*/examples/[a-z0-9]+\\.txt" named "${text}")
if(NOT named)
  message(FATAL_ERROR "${PAGE}: no example named in it")
endif()
foreach(example IN LISTS named)
  if(NOT EXISTS "${example}")
    message(FATAL_ERROR "${PAGE}: names ${example}, which does not exist")
  endif()
endforeach()

find_program(GROFF groff)
find_program(MANDOC mandoc)
if(NOT GROFF OR NOT MANDOC)
  message("lint skipped: needs groff (Debian groff-base) and mandoc (Debian mandoc)")
  return()
endif()

set(failed FALSE)
foreach(linter IN ITEMS "${GROFF};-man;-ww;-z" "${MANDOC};-Tlint;-Wall")
  execute_process(COMMAND ${linter} "${PAGE}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    list(JOIN linter " " command)
    message("${command} ${PAGE} (status ${status}):\n${out}")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "man page does not lint clean: ${PAGE}")
endif()
