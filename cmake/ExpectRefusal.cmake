# Runs EXE with ARGS and checks that it refuses OPTION: status 2 and exactly the refusal line.
set(EXPECTED "Tavrin: unknown option ${OPTION}; not starting the app.")
separate_arguments(argList UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${EXE} ${argList} RESULT_VARIABLE status OUTPUT_VARIABLE out
  ERROR_VARIABLE err TIMEOUT 30)
string(STRIP "${out}" out)
if(NOT status EQUAL 2 OR NOT out STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "expected status 2 and '${EXPECTED}', got status ${status} and '${out}' ${err}")
endif()
