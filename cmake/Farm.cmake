# Project-wide compile settings and helpers for the folders' CMakeLists.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(FARM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Our own libraries (engine_*, farm_*, script_*) are linked whole: types, loaders and console commands
# register themselves from their own source files, and an object file that nothing names directly must
# still reach the executable.
function(farm_wrap_deps out)
  set(result)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^(engine|farm|script)_")
      list(APPEND result "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
    else()
      list(APPEND result ${dep})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# farm_library(NAME SOURCES... [DEPS target...])
# One static library per source folder. DEPS are linked publicly.
function(farm_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    farm_wrap_deps(deps ${ARG_DEPS})
    target_link_libraries(${name} PUBLIC ${deps})
  endif()
endfunction()

# farm_executable(NAME SOURCES... [DEPS target...])
function(farm_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  farm_wrap_deps(deps ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE ${deps})
endfunction()

# farm_test(NAME SOURCES... [DEPS target...] [LABELS label...])
# One GoogleTest executable; each test case becomes a CTest test.
function(farm_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  farm_wrap_deps(deps ${ARG_DEPS} farm_test_support)
  target_link_libraries(${name} PRIVATE ${deps} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "FARM_RESOURCES=${CMAKE_BINARY_DIR}/resources")
endfunction()

# farm_bench(NAME SOURCES... [DEPS target...])
function(farm_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  farm_wrap_deps(deps ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE ${deps} benchmark::benchmark benchmark::benchmark_main)
endfunction()
