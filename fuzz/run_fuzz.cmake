# Seeds the corpus from the examples, if EXAMPLES is given (typed as their
# base name), and the stored seeds, then runs the fuzzer for SECONDS seconds
# on inputs of at most MAX_LEN bytes; an input that takes more than
# INPUT_SECONDS fails the run, as a crash does. MODE, when given, adds
# libFuzzer's options, separated by commas (fork mode that keeps going past
# slow inputs): the slow inputs are then counted at the end.
file(MAKE_DIRECTORY "${CORPUS}")
string(REPLACE "," ";" MODE "${MODE}")
set(examples)
if(EXAMPLES)
  file(GLOB examples "${EXAMPLES}/*.txt")
endif()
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
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -max_len=${MAX_LEN} -timeout=${INPUT_SECONDS}
          -print_final_stats=1 ${MODE} "${CORPUS}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a fault (status ${status})")
endif()
if(MODE)
  file(GLOB slow "timeout-*")
  list(LENGTH slow slow_count)
  message("inputs slower than ${INPUT_SECONDS} s, kept in this folder: ${slow_count}")
endif()
