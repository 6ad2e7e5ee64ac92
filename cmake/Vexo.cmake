# Shared helpers: one static library per folder of src/, one test executable per folder of tests/.

set(VEXO_WARNINGS -Wall -Wextra)

# vexo_library(NAME [FOLDER dir] [FILES base...] [EXCLUDE base...] [DEPS lib...] [EXTRA_SOURCES file...])
# Sources are every .cpp/.h/.qrc below src/FOLDER (FOLDER defaults to NAME);
# FILES keeps only the files of those base names ("ApplicationState" keeps its
# .h and .cpp), EXCLUDE drops them.
function(vexo_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "FILES;EXCLUDE;DEPS;EXTRA_SOURCES" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${name})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*.qrc)
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|h|qrc)$")
  vexo_pick_files(srcs "${ARG_FILES}" "${ARG_EXCLUDE}")
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    return() # folder not started yet
  endif()
  add_library(vexo_${name} STATIC ${srcs} ${ARG_EXTRA_SOURCES})
  target_include_directories(vexo_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(vexo_${name} PRIVATE ${VEXO_WARNINGS})
  target_link_libraries(vexo_${name} PUBLIC ${ARG_DEPS})
endfunction()

# Keeps in the list variable var the files whose base names are in keep (all
# when keep is empty), less those in drop.
function(vexo_pick_files var keep drop)
  set(out)
  foreach(file ${${var}})
    get_filename_component(base ${file} NAME_WE)
    if((NOT keep OR base IN_LIST keep) AND NOT base IN_LIST drop)
      list(APPEND out ${file})
    endif()
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# vexo_test(NAME [FOLDER dir] [FILES base...] [EXCLUDE base...] [WIDGETS] [DEPS lib...])
# Every .cpp below tests/FOLDER (FOLDER defaults to NAME; FILES and EXCLUDE as
# for vexo_library) becomes one GoogleTest executable; each test is a CTest
# entry. Its main runs a QGuiApplication, or with WIDGETS a QApplication and the
# widget tests' helpers (tests/support/ui).
function(vexo_test name)
  cmake_parse_arguments(ARG "WIDGETS" "FOLDER" "FILES;EXCLUDE;DEPS" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${name})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*.cpp)
  vexo_pick_files(srcs "${ARG_FILES}" "${ARG_EXCLUDE}")
  if(NOT srcs)
    return()
  endif()
  foreach(dep ${ARG_DEPS})
    if(dep MATCHES "^vexo_" AND NOT TARGET ${dep})
      return() # library not started yet
    endif()
  endforeach()
  add_executable(test_${name} ${srcs})
  target_compile_options(test_${name} PRIVATE ${VEXO_WARNINGS})
  if(ARG_WIDGETS)
    target_link_libraries(test_${name} PRIVATE vexo_test_support_ui ${ARG_DEPS})
  else()
    target_link_libraries(test_${name} PRIVATE vexo_test_support vexo_test_main ${ARG_DEPS})
  endif()
  target_compile_definitions(test_${name} PRIVATE
    VEXO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/data"
    VEXO_BUILD_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()
