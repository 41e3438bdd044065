# Self-test modes of the executable, run headless on the simulated desktop.
set(selfTestEnvironment "TAVRIN_PLATFORM=sim;QT_QPA_PLATFORM=offscreen")

function(tavrin_mode_test name)
  add_test(NAME mode.${name} COMMAND tavrin ${ARGN})
  set_tests_properties(mode.${name} PROPERTIES LABELS mode ENVIRONMENT "${selfTestEnvironment}")
endfunction()

# A command line that must be refused for `option` with status 2.
function(tavrin_refusal_test name option)
  string(REPLACE ";" " " argText "${ARGN}")
  add_test(NAME refuse.${name}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tavrin> -DOPTION=${option}
      "-DARGS=${argText}" -P ${CMAKE_SOURCE_DIR}/cmake/ExpectRefusal.cmake)
  set_tests_properties(refuse.${name} PROPERTIES LABELS mode ENVIRONMENT "${selfTestEnvironment}")
endfunction()

tavrin_refusal_test(bogus --bogus --bogus)
tavrin_refusal_test(valueFlagLast --orbtest notaflag --orbtest)
tavrin_refusal_test(subOptionAlone --keep notaflag --keep)
tavrin_mode_test(promptguardtest --promptguardtest)
tavrin_mode_test(polishguardtest --polishguardtest)
