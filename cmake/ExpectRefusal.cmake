# Runs EXE with ARGS and checks that it is refused with status 2 and exactly one line, LINE, or
# with the refusal of the unknown option OPTION and the pointer to --help after it.
if(DEFINED LINE)
  set(EXPECTED "${LINE}")
else()
  set(EXPECTED "Tavrin: unknown option ${OPTION}; not starting the app.\nRun tavrin --help for the modes.")
endif()
separate_arguments(argList UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${EXE} ${argList} RESULT_VARIABLE status OUTPUT_VARIABLE out
  ERROR_VARIABLE err TIMEOUT 30)
string(STRIP "${out}" out)
if(NOT status EQUAL 2 OR NOT out STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "expected status 2 and '${EXPECTED}', got status ${status} and '${out}' ${err}")
endif()
