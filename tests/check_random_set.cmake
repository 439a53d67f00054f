# The random-set generator: a seed gives fixed bytes (the README's
# measurements depend on it), --separable keeps the inputs of the same seed
# and makes a set the trainers end on, and a bad call is refused.
#   cmake -DGENERATOR=... -DDELTA=... -DWORKDIR=... -P check_random_set.cmake
cmake_minimum_required(VERSION 3.25)

# Compared in hexadecimal: OUTPUT_VARIABLE and a plain file(READ) drop
# carriage returns. "|" in `expected` stands for CR LF.
function(generate expected)
  execute_process(COMMAND "${GENERATOR}" ${ARGN}
    OUTPUT_FILE "${WORKDIR}/generated" RESULT_VARIABLE status)
  file(READ "${WORKDIR}/generated" out HEX)
  string(REPLACE "|" "\r\n" expected "${expected}")
  string(HEX "${expected}" expected_hex)
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected_hex)
    list(JOIN ARGN " " arguments)
    message(FATAL_ERROR "random_set ${arguments} (status ${status}) wrote (hex):\n${out}\n"
      "expected:\n${expected_hex}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
generate("P1 1 1 1 1|P2 0 1 0 1|P3 0 1 0 0|P4 0 0 1 0|" 4 3 --seed 7)
generate("P1 1 1 1 0|P2 0 1 0 1|P3 0 1 0 1|P4 0 0 1 0|" 4 3 --seed 7 --separable)
generate("P1 -2488 11798 1|P2 -13870 1099 0|P3 11527 21154 1|" 3 2 --min -32768 --max 32767 --seed 2)

foreach(bad IN ITEMS "" "3" "3;x" "0;2" "3;2;--min;2;--max;1" "3;2;--seed")
  execute_process(COMMAND "${GENERATOR}" ${bad} OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 2)
    message(FATAL_ERROR "random_set ${bad} gave status ${status}, not the usage error 2")
  endif()
endforeach()

# A separable set of 100 patterns with 10 inputs trains to an end.
execute_process(COMMAND "${GENERATOR}" 100 10 --min -3 --max 3 --seed 5 --separable
  OUTPUT_FILE "${WORKDIR}/random.txt")
file(WRITE "${WORKDIR}/typed-name" "random\r\n")
execute_process(COMMAND "${DELTA}" WORKING_DIRECTORY "${WORKDIR}"
  INPUT_FILE "${WORKDIR}/typed-name" OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "se vahy jiz nezmenily")
  message(FATAL_ERROR "delta_trainer on a --separable set (status ${status}):\n${out}")
endif()
