# One test program per library of the layers, named after it (tavrin_text_tests): the tests of
# its folders (tests/<Folder>/, backends' tests too), linked to that library, the libraries below
# it and the backends and choosers of the folders it sees, so a call into a folder it does not
# see does not link. Its support is tests/Support and tests/Support/<Folder> of each folder it
# sees: a support piece lives with the tests of the highest folder it needs. The desktop tests
# (tests/Desktop, suites *OnDesktop) are a program of their own, tavrin_desktop_tests, which
# sees everything.

# What every program shares of tests/Support: pieces that need nothing of src/ (their headers too,
# for Qt's moc).
file(GLOB supportSources CONFIGURE_DEPENDS tests/Support/*.cpp tests/Support/*.h)
list(REMOVE_ITEM supportSources ${CMAKE_SOURCE_DIR}/tests/Support/TestMain.cpp)
add_library(tavrin_test_support STATIC ${supportSources})
target_include_directories(tavrin_test_support PUBLIC tests/Support)
target_link_libraries(tavrin_test_support PUBLIC Qt6::Gui Qt6::Network GTest::gtest GTest::gmock
  Qt6::Test)

set(testPrograms)
# A program of the tests in FOLDERS (of their files named ONLY, where given), which sees the
# folders SEES (bottom first) and links LINKS.
function(tavrin_test_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;SEES;LINKS;ONLY")
  set(sources)
  foreach(folder IN LISTS arg_FOLDERS)
    file(GLOB_RECURSE folderSources CONFIGURE_DEPENDS tests/${folder}/*.cpp tests/${folder}/*.h)
    list(APPEND sources ${folderSources})
  endforeach()
  if(arg_ONLY)
    list(TRANSFORM arg_ONLY PREPEND "/")
    list(JOIN arg_ONLY "|" only)
    string(REPLACE "." "\\." only "${only}")
    list(FILTER sources INCLUDE REGEX "(${only})$")
  endif()
  if(NOT sources)
    return()
  endif()
  # The main of the highest folder seen that has one: the simulated desktop's widgets from
  # Platform up, a transducer's trial in a child of the program from Speech up.
  set(main tests/Support/TestMain.cpp)
  set(support)
  foreach(folder IN LISTS arg_SEES)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/Support/${folder})
      list(APPEND support tests/Support/${folder})
      file(GLOB folderSupport CONFIGURE_DEPENDS tests/Support/${folder}/*.cpp
        tests/Support/${folder}/*.h)
      list(REMOVE_ITEM folderSupport ${CMAKE_SOURCE_DIR}/tests/Support/${folder}/TestMain.cpp)
      list(APPEND sources ${folderSupport})
    endif()
    if(EXISTS ${CMAKE_SOURCE_DIR}/tests/Support/${folder}/TestMain.cpp)
      set(main tests/Support/${folder}/TestMain.cpp)
    endif()
  endforeach()
  add_executable(${name} ${sources} ${main})
  target_include_directories(${name} PRIVATE ${support})
  # The copies of the libraries that have one, whose tests call more than they show.
  tavrin_copies(links ${arg_LINKS})
  target_link_libraries(${name} PRIVATE ${links} tavrin_test_support)
  set(testPrograms ${testPrograms} ${name} PARENT_SCOPE)
endfunction()

foreach(library IN LISTS layerGroups)
  get_target_property(folders ${library} TAVRIN_FOLDERS)
  get_target_property(sees ${library} TAVRIN_SEES)
  get_target_property(backends ${library} TAVRIN_BACKENDS)
  tavrin_test_program(${library}_tests FOLDERS ${folders} SEES ${sees}
    LINKS ${library} ${backends})
endforeach()
# The top library sees every folder and every backend.
list(GET layerGroups -1 top)
get_target_property(sees ${top} TAVRIN_SEES)
get_target_property(backends ${top} TAVRIN_BACKENDS)
# The sanitised build runs only the desktop suites whose faults the sanitisers alone show; the
# rest would repeat the default build's verdict.
set(desktopOnly)
if(TAVRIN_SANITIZE)
  set(desktopOnly AccessibilityStressDesktopTests.cpp SanitizedQuitDesktopTests.cpp)
endif()
tavrin_test_program(tavrin_desktop_tests FOLDERS Desktop SEES ${sees} Desktop
  LINKS ${top} ${backends} ONLY ${desktopOnly})
# A desktop test that drops what a wait answered goes on as if it had come: that does not build.
target_compile_options(tavrin_desktop_tests PRIVATE -Werror=unused-result)
# The stand-in clipboard manager that takes every new clipboard watches its owner (XFixes).
target_link_libraries(tavrin_desktop_tests PRIVATE X11::Xfixes)

# The desktop program holds desktop suites alone: none of them is a unit test, and each is named
# so that its desktop run reaches it.
list(REMOVE_ITEM testPrograms tavrin_desktop_tests)
if(NOT TAVRIN_SANITIZE)
  add_test(NAME tests.desktopSuitesNamed COMMAND ${CMAKE_COMMAND}
    -DEXE=$<TARGET_FILE:tavrin_desktop_tests> -P ${CMAKE_SOURCE_DIR}/cmake/ExpectDesktopSuites.cmake)
  set_tests_properties(tests.desktopSuitesNamed PROPERTIES LABELS unit)
  # What the runs of the unit cases below keep of each case.
  add_test(NAME tests.runCases COMMAND ${layerCheckPython} -S
    ${CMAKE_SOURCE_DIR}/tests/Scripts/run-cases-test ${CMAKE_CXX_COMPILER})
  set_tests_properties(tests.runCases PROPERTIES LABELS unit)
endif()
foreach(program IN LISTS testPrograms)
  if(TAVRIN_SANITIZE)
    # One process for each program: a sanitised start-up per test would cost minutes.
    # Minutes of audio (a ten-minute clip, dictations held for six minutes) take the sanitised
    # build longer than the rest of the suite; the plain unit run keeps those tests.
    string(REGEX REPLACE "^tavrin_(.*)_tests$" "\\1" short ${program})
    add_test(NAME unit.sanitized.${short} COMMAND ${program}
      --gtest_filter=-*OnDesktop.*:*OnFullDisk.*:TranscriberModesTest.ABoostTestRefusesAClipOverTenMinutes:DictationController/WarmUpDuringADictation.*)
    set_tests_properties(unit.sanitized.${short} PROPERTIES LABELS unit TIMEOUT 1800
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/Support/lsan.supp")
  else()
    # Each case is a test of its own, but the cases run a few hundred to a process
    # (scripts/run-cases) and each case's test reads its verdict from that run
    # (cmake/ListCases.cmake): a process started for every case cost more than the cases.
    # Tests named *OnDesktop run only inside the test desktop, *OnFullDisk only on the small
    # filesystem tests/Scripts/full-disk mounts (see cmake/SelfTests.cmake).
    set(casesFile ${CMAKE_BINARY_DIR}/${program}_cases.cmake)
    add_custom_command(TARGET ${program} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${program}> -DFILTER=-*OnDesktop.*:*OnFullDisk.*
        -DPART_SIZE=250 -DOUT=${casesFile} -DOUT_DIR=${CMAKE_BINARY_DIR}/unit-cases
        -DWORKING_DIRECTORY=${CMAKE_BINARY_DIR} -DPYTHON=${layerCheckPython}
        -DRUNNER=${CMAKE_SOURCE_DIR}/scripts/run-cases
        -DVERDICT=${CMAKE_SOURCE_DIR}/scripts/case-verdict
        -P ${CMAKE_SOURCE_DIR}/cmake/ListCases.cmake
      BYPRODUCTS ${casesFile} VERBATIM)
    # The listing is made after each link: a change to how it is made links the program again.
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS
      ${CMAKE_SOURCE_DIR}/cmake/ListCases.cmake)
    set(includeFile ${CMAKE_BINARY_DIR}/${program}_include.cmake)
    file(WRITE ${includeFile} "if(EXISTS \"${casesFile}\")\n  include(\"${casesFile}\")\n"
      "else()\n  add_test(${program}_NOT_BUILT ${program}_NOT_BUILT)\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${includeFile})
  endif()
endforeach()
