# One shared library per folder of src/ (one for the top layer's folders, which compose the
# product), each linked against the layers below its own and no further, with no symbol left
# undefined: a call upward or sideways does not link. A folder's backends (Linux/, Sim/) are
# libraries of their own, and so is its Services.cpp, which chooses them; only the top links
# those, and it links them privately, so a call from a product folder into a backend does not link
# either. Every file of these libraries is compiled through scripts/check-layers, which fails its
# compile when the compiler read a header beyond its layer, and so is every header alone. The
# layers are those scripts/check-layers holds; src/ is the one beside the project including this.
get_filename_component(layerCheck ${CMAKE_CURRENT_LIST_DIR}/../scripts/check-layers ABSOLUTE)
execute_process(COMMAND ${layerCheck} --layers --source ${CMAKE_SOURCE_DIR}
  OUTPUT_VARIABLE layerLines OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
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
# The copies of TARGETS, in OUT: each one's copy of its objects where it has one, else itself.
function(tavrin_copies out)
  set(copies)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target}_objects)
      list(APPEND copies ${target}_objects)
    else()
      list(APPEND copies ${target})
    endif()
  endforeach()
  set(${out} ${copies} PARENT_SCOPE)
endfunction()
# A library of the layers holding PLACES (folders, a folder's backend or its Services.cpp), which
# hands on what it LINKS to those linking it, but not what it links PRIVATE. A HIDDEN one shows
# only what its headers mark for export, so no state of it rests on a symbol the linker merges.
# The tests call more of it than that: its files are compiled once into a copy of its objects,
# <name>_objects, which the library and the test programs link, as is that of a COPIED one (the
# top, which links the choosers: a program linking their copies must not load them as well). A
# copy links the copies of what its library links.
function(tavrin_layer_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "HIDDEN;COPIED" "" "PLACES;SOURCES;LINKS;PRIVATE")
  set(compiled ${name})
  if(arg_HIDDEN OR arg_COPIED)
    set(compiled ${name}_objects)
    add_library(${compiled} OBJECT ${arg_SOURCES})
    set_target_properties(${compiled} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    tavrin_copies(copyLinks ${arg_LINKS})
    tavrin_copies(copyPrivate ${arg_PRIVATE})
    target_link_libraries(${compiled} PUBLIC ${copyLinks} PRIVATE ${copyPrivate})
    add_library(${name} SHARED)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PUBLIC ${compiled})
  else()
    add_library(${name} SHARED ${arg_SOURCES})
  endif()
  if(arg_HIDDEN)
    set_target_properties(${compiled} PROPERTIES CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  endif()
  target_link_libraries(${name} PUBLIC ${arg_LINKS} PRIVATE ${arg_PRIVATE})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  set(check ${layerCheckPython} -S ${layerCheck} --holds ${arg_PLACES} --source ${CMAKE_SOURCE_DIR})
  set(launcher ${check} -- ${compilerCache})
  set_target_properties(${compiled} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
  # A new rule judges every file again.
  set_property(SOURCE ${arg_SOURCES} APPEND PROPERTY OBJECT_DEPENDS ${layerCheck})
  set(layerLibraries ${layerLibraries} ${name} PARENT_SCOPE)
  # Each header is read once more alone, by a file that includes nothing else, under the same
  # rule: a header reaching beyond its layer fails the build even where only folders that see
  # that far include it. The compiler only lists what it reads (-M), a fraction of a compile.
  # The sanitised build compiles the same headers under the same rule: its verdict would only
  # repeat the default build's.
  set(headers ${arg_SOURCES})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  if(NOT headers OR TAVRIN_SANITIZE)
    return()
  endif()
  set(readers)
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
    set(reader ${CMAKE_BINARY_DIR}/layer-headers/${relative}.cpp)
    file(CONFIGURE OUTPUT ${reader} CONTENT "#include \"${header}\"\n" @ONLY)
    list(APPEND readers ${reader})
  endforeach()
  add_library(${name}_headers OBJECT ${readers})
  target_link_libraries(${name}_headers PRIVATE ${name})
  target_include_directories(${name}_headers PRIVATE
    $<TARGET_PROPERTY:${compiled},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name}_headers PRIVATE
    $<TARGET_PROPERTY:${compiled},COMPILE_DEFINITIONS>)
  target_compile_options(${name}_headers PRIVATE -M)
  set_target_properties(${name}_headers PROPERTIES AUTOMOC OFF
    CXX_COMPILER_LAUNCHER "${check};--headers;--")
  set_property(SOURCE ${readers} APPEND PROPERTY OBJECT_DEPENDS ${layerCheck})
endfunction()
list(GET layerLines -1 topLayer)
set(layerBelow)
set(backendChoosers)
# The backends, which only their choosers link of the product, and what stands above it.
set(layerBackends)
# For what stands above the product (tests/): each folder's library, bottom first, and for each
# its folders (TAVRIN_FOLDERS), the folders it sees (TAVRIN_SEES, bottom first) and the backends
# and choosers of those (TAVRIN_BACKENDS).
set(layerGroups)
set(foldersBelow)
set(backendsBelow)
foreach(layer IN LISTS layerLines)
  string(REPLACE " " ";" folders "${layer}")
  if(layer STREQUAL topLayer)
    set(groups app)
  else()
    string(TOLOWER "${folders}" groups)
  endif()
  set(thisLayer)
  set(backendsOfLayer)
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
    set(copied)
    if(group STREQUAL app)
      set(copied COPIED)
    endif()
    tavrin_layer_library(tavrin_${group} ${copied} PLACES ${groupFolders} SOURCES ${groupSources}
      LINKS ${links})
    list(APPEND thisLayer tavrin_${group})
    list(APPEND layerGroups tavrin_${group})
    set(sees ${foldersBelow} ${groupFolders})
    set_target_properties(tavrin_${group} PROPERTIES TAVRIN_FOLDERS "${groupFolders}"
      TAVRIN_SEES "${sees}" TAVRIN_BACKENDS "${backendsBelow}")
    if(group STREQUAL app)
      continue()
    endif()
    set(backends)
    foreach(backend Linux Sim)
      file(GLOB_RECURSE backendSources CONFIGURE_DEPENDS src/${groupFolders}/${backend}/*.cpp
        src/${groupFolders}/${backend}/*.h)
      if(backendSources)
        string(TOLOWER "tavrin_${group}_${backend}" backendLibrary)
        # It shows what its chooser calls.
        tavrin_layer_library(${backendLibrary} HIDDEN PLACES ${groupFolders}/${backend}
          SOURCES ${backendSources} LINKS tavrin_${group})
        list(APPEND backends ${backendLibrary})
        list(APPEND layerBackends ${backendLibrary})
      endif()
    endforeach()
    if(EXISTS ${CMAKE_SOURCE_DIR}/src/${groupFolders}/Services.cpp)
      # It shows its installers and the calls the top makes: the services it makes reach the
      # rest through the registry of Runtime.
      tavrin_layer_library(tavrin_${group}_services HIDDEN PLACES ${groupFolders}/Services.cpp
        SOURCES src/${groupFolders}/Services.cpp LINKS tavrin_${group} PRIVATE ${backends})
      list(APPEND backendChoosers tavrin_${group}_services)
      list(APPEND backends tavrin_${group}_services)
    endif()
    set_property(TARGET tavrin_${group} APPEND PROPERTY TAVRIN_BACKENDS ${backends})
    list(APPEND backendsOfLayer ${backends})
  endforeach()
  set(layerBelow ${thisLayer})
  list(APPEND foldersBelow ${folders})
  list(APPEND backendsBelow ${backendsOfLayer})
endforeach()
target_include_directories(tavrin_runtime PUBLIC src)
