# Self-test modes of the executable, run headless on the simulated desktop.
set(selfTestEnvironment "TAVRIN_PLATFORM=sim;QT_QPA_PLATFORM=offscreen")

function(tavrin_mode_test name)
  add_test(NAME mode.${name} COMMAND tavrin ${ARGN})
  set_tests_properties(mode.${name} PROPERTIES LABELS mode ENVIRONMENT "${selfTestEnvironment}")
endfunction()

# A mode that must refuse: its output must match and its status must be 2.
function(tavrin_refusal_test name expected)
  add_test(NAME refuse.${name}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tavrin> -DEXPECTED=${expected}
      "-DARGS=${ARGN}" -P ${CMAKE_SOURCE_DIR}/cmake/ExpectRefusal.cmake)
  set_tests_properties(refuse.${name} PROPERTIES LABELS mode ENVIRONMENT "${selfTestEnvironment}")
endfunction()
