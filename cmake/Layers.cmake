# One shared library per folder of src/ (one for the top layer's folders, which compose the
# product), each linked against the layers below its own and no further, with no symbol left
# undefined: a call upward or sideways does not link. A folder's backends (Linux/, Sim/) are
# libraries of their own, and so is its Services.cpp, which chooses them; only the top links
# those, so a call from a product folder into a backend does not link either. Every file of these
# libraries is compiled through scripts/check-layers, which fails its compile when the compiler
# read a header beyond its layer. The layers are those scripts/check-layers holds.
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-layers --layers
  OUTPUT_VARIABLE layerLines OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(layerCheck ${CMAKE_SOURCE_DIR}/scripts/check-layers)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${layerCheck})
# The check runs once a compile: through the interpreter itself (a version manager's stand-in
# would cost a second each time) and without the site's packages, which it does not use.
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)
execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
  OUTPUT_VARIABLE layerCheckPython OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(compilerCache)
if(CCACHE_PROGRAM)
  set(compilerCache ${CCACHE_PROGRAM})
endif()
string(REPLACE "\n" ";" layerLines "${layerLines}")
set(layerLibraries)
# A library of the layers holding PLACES (folders, a folder's backend or its Services.cpp).
function(tavrin_layer_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PLACES;SOURCES;LINKS")
  add_library(${name} SHARED ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC ${arg_LINKS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  set(check ${layerCheckPython} -S ${layerCheck} --holds ${arg_PLACES} -- ${compilerCache})
  set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${check}")
  # A new rule judges every file again.
  set_property(SOURCE ${arg_SOURCES} APPEND PROPERTY OBJECT_DEPENDS ${layerCheck})
  set(layerLibraries ${layerLibraries} ${name} PARENT_SCOPE)
endfunction()
list(GET layerLines -1 topLayer)
set(layerBelow)
set(backendChoosers)
foreach(layer IN LISTS layerLines)
  string(REPLACE " " ";" folders "${layer}")
  if(layer STREQUAL topLayer)
    set(groups app)
  else()
    string(TOLOWER "${folders}" groups)
  endif()
  set(thisLayer)
  foreach(group IN LISTS groups)
    if(group STREQUAL app)
      set(groupFolders ${folders})
    else()
      list(FIND groups ${group} index)
      list(GET folders ${index} groupFolders)
    endif()
    set(groupSources)
    foreach(folder IN LISTS groupFolders)
      file(GLOB_RECURSE folderSources CONFIGURE_DEPENDS src/${folder}/*.cpp src/${folder}/*.h)
      list(FILTER folderSources EXCLUDE REGEX "/src/${folder}/(Linux|Sim)/|/src/${folder}/Services.cpp$")
      list(APPEND groupSources ${folderSources})
    endforeach()
    set(links ${layerBelow})
    if(group STREQUAL app)
      list(APPEND links ${backendChoosers})
    endif()
    tavrin_layer_library(tavrin_${group} PLACES ${groupFolders} SOURCES ${groupSources}
      LINKS ${links})
    list(APPEND thisLayer tavrin_${group})
    if(group STREQUAL app)
      continue()
    endif()
    set(backends)
    foreach(backend Linux Sim)
      file(GLOB_RECURSE backendSources CONFIGURE_DEPENDS src/${groupFolders}/${backend}/*.cpp
        src/${groupFolders}/${backend}/*.h)
      if(backendSources)
        string(TOLOWER "tavrin_${group}_${backend}" backendLibrary)
        tavrin_layer_library(${backendLibrary} PLACES ${groupFolders}/${backend}
          SOURCES ${backendSources} LINKS tavrin_${group})
        list(APPEND backends ${backendLibrary})
      endif()
    endforeach()
    if(EXISTS ${CMAKE_SOURCE_DIR}/src/${groupFolders}/Services.cpp)
      tavrin_layer_library(tavrin_${group}_services PLACES ${groupFolders}/Services.cpp
        SOURCES src/${groupFolders}/Services.cpp LINKS ${backends})
      list(APPEND backendChoosers tavrin_${group}_services)
    endif()
  endforeach()
  set(layerBelow ${thisLayer})
endforeach()
target_include_directories(tavrin_runtime PUBLIC src)
