# Runs delta_trainer and perceptron_trainer on one training set, typed as its
# base name at the prompt, in a fresh folder, and prints what each reports;
# then training_plot draws the perceptron run there.
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
get_filename_component(base "${EXAMPLE}" NAME_WE)
file(COPY "${EXAMPLE}" DESTINATION "${WORKDIR}")
file(WRITE "${WORKDIR}/typed-name" "${base}\n")

foreach(program IN ITEMS "${DELTA}" "${PERCEPTRON}")
  get_filename_component(name "${program}" NAME)
  message("---- ${name}, typing \"${base}\":")
  execute_process(COMMAND "${program}"
    WORKING_DIRECTORY "${WORKDIR}"
    INPUT_FILE "${WORKDIR}/typed-name"
    OUTPUT_VARIABLE out
    RESULT_VARIABLE status)
  # Shown line by line: without carriage returns and without the newline
  # that message() adds itself.
  string(REPLACE "\r" "" out "${out}")
  string(REGEX REPLACE "\n$" "" out "${out}")
  message("${out}")
  message("(exit status ${status})")
  if(name MATCHES "perceptron")
    file(READ "${WORKDIR}/vystup.txt" result)
    string(REPLACE "\r" "" result "${result}")
    string(REGEX REPLACE "\n$" "" result "${result}")
    message("---- vystup.txt:\n${result}")
  endif()
endforeach()

message("---- training_plot ${base}.txt:")
execute_process(COMMAND "${PLOT}" "${base}.txt"
  WORKING_DIRECTORY "${WORKDIR}"
  RESULT_VARIABLE status)
message("(exit status ${status}; the picture is ${base}.svg beside the text)")
