# Seeds the corpus from the examples (typed as their base name) and the
# stored seeds, then runs the fuzzer for SECONDS seconds; an input that
# takes more than INPUT_SECONDS fails the run, as a crash does.
file(MAKE_DIRECTORY "${CORPUS}")
file(GLOB examples "${EXAMPLES}/*.txt")
foreach(example IN LISTS examples)
  get_filename_component(base "${example}" NAME_WE)
  # A seed is the typed line, a line feed, then the text.
  file(READ "${example}" raw)
  file(WRITE "${CORPUS}/example-${base}" "${base}\n")
  file(APPEND "${CORPUS}/example-${base}" "${raw}")
endforeach()
file(GLOB seeds "${SEEDS}/*")
file(COPY ${seeds} DESTINATION "${CORPUS}")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -max_len=4096 -timeout=${INPUT_SECONDS}
          -print_final_stats=1 "${CORPUS}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a fault (status ${status})")
endif()
