# Lists the cases of the unit test program EXE that FILTER lets through and writes OUT, the CTest
# file that tests them: parts of at most PART_SIZE cases, each part one run of the program through
# RUNNER (its cases in OUT_DIR/<program>.part<N>.cases), and one test per case, named as the
# program names it, that reads the case's verdict from its part's run with VERDICT, and one per
# part for what the program did outside its cases (unit.<program>.part<N>.outsideCases: a suite's
# tear-down, the program's end). A case's test needs its part's run first (a fixture), so running
# one case alone runs its part. A parameterised case named by its place in its table fails the
# listing.
execute_process(COMMAND ${EXE} --gtest_list_tests --gtest_filter=${FILTER}
  WORKING_DIRECTORY ${WORKING_DIRECTORY} RESULT_VARIABLE status OUTPUT_VARIABLE out
  ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests ended with ${status}: ${err}")
endif()
# What follows a name ("# GetParam() = …") is no part of it and may hold any character.
string(REGEX REPLACE " +#[^\n]*" "" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
set(cases)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  ([^ ]+)$")
    set(name ${suite}.${CMAKE_MATCH_1})
    if(NOT name MATCHES "(^|\\.)DISABLED_")
      list(APPEND cases ${name})
    endif()
  endif()
endforeach()
list(LENGTH cases count)
if(count EQUAL 0)
  message(FATAL_ERROR "${EXE} lists no case")
endif()
# A parameterised case is named in words by its suite's name generator: a failure must say which
# case failed, not its place in the table.
set(unnamed ${cases})
list(FILTER unnamed INCLUDE REGEX "/[0-9]+$")
if(unnamed)
  list(JOIN unnamed ", " unnamed)
  message(FATAL_ERROR "cases named by their place, not in words (give their suite a name "
    "generator): ${unnamed}")
endif()
get_filename_component(program ${EXE} NAME)
string(REGEX REPLACE "^tavrin_(.*)_tests$" "\\1" short ${program})
math(EXPR parts "(${count} + ${PART_SIZE} - 1) / ${PART_SIZE}")
set(script "")
# The cases go to the parts in turn, so each part holds some of every suite and they take about
# as long.
foreach(part RANGE 1 ${parts})
  set(partCases${part})
endforeach()
set(index 0)
foreach(name IN LISTS cases)
  math(EXPR part "${index} % ${parts} + 1")
  math(EXPR index "${index} + 1")
  string(APPEND partCases${part} "${name}\n")
  string(REPLACE "/" ":" file "${name}")
  string(APPEND script "add_test([==[${name}]==] sh ${VERDICT} "
    "[==[${OUT_DIR}/${program}.part${part}/${file}.out]==] [==[${name}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES LABELS unit SKIP_RETURN_CODE 77 "
    "FIXTURES_REQUIRED ${program}.part${part})\n")
endforeach()
set(runs "")
foreach(part RANGE 1 ${parts})
  set(list ${OUT_DIR}/${program}.part${part}.cases)
  file(WRITE ${list} "${partCases${part}}")
  string(APPEND runs "add_test(unit.${short}.part${part} ${PYTHON} -S ${RUNNER} ${list} "
    "${OUT_DIR}/${program}.part${part} -- ${EXE})\n"
    "set_tests_properties(unit.${short}.part${part} PROPERTIES LABELS unit TIMEOUT 1200 "
    "COST 500 WORKING_DIRECTORY ${WORKING_DIRECTORY} FIXTURES_SETUP ${program}.part${part})\n"
    "add_test(unit.${short}.part${part}.outsideCases sh ${VERDICT} "
    "${OUT_DIR}/${program}.part${part}/outside-cases.out unit.${short}.part${part}.outsideCases)\n"
    "set_tests_properties(unit.${short}.part${part}.outsideCases PROPERTIES LABELS unit "
    "FIXTURES_REQUIRED ${program}.part${part})\n")
endforeach()
file(WRITE ${OUT} "${runs}${script}")
