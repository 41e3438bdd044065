# Set-up and installation, each with a machine of its own making: set-up with stand-ins for npm
# and the package database (no network, nothing installed), the installed copy in a temporary
# prefix with the checkout hidden from it.
foreach(case dryRunWithoutNpm dryRunWithNpm fetchChecksDigests digestMismatch waitsForTheLock)
  add_test(NAME setup.${case}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/Scripts/setup-script ${case} ${CMAKE_SOURCE_DIR})
  set_tests_properties(setup.${case} PROPERTIES LABELS packaging)
endforeach()

add_test(NAME install.installedCopy
  COMMAND ${CMAKE_SOURCE_DIR}/tests/Scripts/installed-copy ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}
    ${CMAKE_SOURCE_DIR})
set_tests_properties(install.installedCopy PROPERTIES LABELS packaging SKIP_RETURN_CODE 77)
