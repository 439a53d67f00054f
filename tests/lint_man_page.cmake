# Lints one man page with both formatters a Debian system reads it with:
# groff's man macros with every warning on, and mandoc's strict checker.
# Either tool's complaint fails the test; a missing tool skips it.
#   cmake -DPAGE=build/man/delta_trainer.1 -P lint_man_page.cmake
cmake_minimum_required(VERSION 3.25)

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
