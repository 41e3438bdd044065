# Runs EXE with ARGS and checks that it is refused with status 2, nothing on standard output and
# exactly one line on standard error: LINE, or the refusal of the unknown option OPTION.
if(DEFINED LINE)
  set(EXPECTED "${LINE}")
else()
  set(EXPECTED "Tavrin: unknown option ${OPTION}; not starting the app. Run tavrin --help for the modes.")
endif()
separate_arguments(argList UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${EXE} ${argList} RESULT_VARIABLE status OUTPUT_VARIABLE out
  ERROR_VARIABLE err TIMEOUT 30)
if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR NOT err STREQUAL "${EXPECTED}\n")
  message(FATAL_ERROR "expected status 2, no output and the line '${EXPECTED}' on standard error, "
    "got status ${status}, output '${out}' and standard error '${err}'")
endif()
