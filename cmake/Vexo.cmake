# Shared helpers: one static library per folder of src/, one test executable per folder of tests/.

set(VEXO_WARNINGS -Wall -Wextra)

# vexo_library(NAME [DEPS lib...] [EXTRA_SOURCES file...])
# Sources are every .cpp/.h below src/NAME.
function(vexo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.qrc)
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|h|qrc)$")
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

# vexo_test(NAME [DEPS lib...])
# Every .cpp below tests/NAME becomes one GoogleTest executable; each test is a CTest entry.
function(vexo_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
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
  target_link_libraries(test_${name} PRIVATE vexo_test_support ${ARG_DEPS})
  target_compile_definitions(test_${name} PRIVATE
    VEXO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${name}/data"
    VEXO_BUILD_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()
