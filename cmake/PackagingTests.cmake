# Set-up on a machine of its own making: stand-ins for npm and the package database, so that
# nothing is fetched or installed.
foreach(case dryRunWithoutNpm dryRunWithNpm fetchChecksDigests digestMismatch)
  add_test(NAME setup.${case}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/setup-script ${case} ${CMAKE_SOURCE_DIR})
  set_tests_properties(setup.${case} PROPERTIES LABELS packaging)
endforeach()

