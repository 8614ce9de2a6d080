# Project-wide compile settings and helpers for the folders' CMakeLists.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(FARM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Our own libraries are shared libraries: types, loaders and console commands register themselves from
# their own source files, and a shared library keeps every object file, so those registrars always run.
# --no-as-needed keeps a library that nothing names directly on the executable's list.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_link_options(-Wl,--no-as-needed)

# farm_library(NAME SOURCES... [DEPS target...])
# One library per source folder. DEPS are linked publicly.
function(farm_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# farm_executable(NAME SOURCES... [DEPS target...])
function(farm_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# farm_test(NAME SOURCES... [DEPS target...] [LABELS label...])
# One GoogleTest executable; each test case becomes a CTest test.
function(farm_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} farm_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  set(props ENVIRONMENT "FARM_RESOURCES=${CMAKE_BINARY_DIR}/resources")
  # The software GL driver behind the window tests keeps allocations of its own until exit; leak checks
  # there would report the driver, not the game.
  if(FARM_SANITIZE AND "window" IN_LIST ARG_LABELS)
    list(APPEND props ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0")
  endif()
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${props})
endfunction()

# farm_bench(NAME SOURCES... [DEPS target...])
function(farm_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
