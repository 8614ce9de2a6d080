# Project-wide compile settings and helpers for the folders' CMakeLists.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(FARM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Our own libraries are shared libraries: types, loaders and console commands register themselves from
# their own source files, and a shared library keeps every object file, so those registrars always run.
# --no-as-needed keeps a library that nothing names directly on the executable's list.
# The tests and benchmarks link these shared libraries. The executables (farm_executable) are
# self-contained instead: they link the same object files, through a static archive of each library
# (`<name>_static`, a thin archive naming the shared library's objects), whole, so every registrar runs
# without a hundred shared objects for the loader to map and relocate at each launch. A library whose
# files register nothing (NO_REGISTRARS) links as a plain archive, taking only the files used, and the
# executable names only the system libraries its code calls (--as-needed).
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_link_options(-Wl,--no-as-needed)
set(CMAKE_C_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")

# farm_library(NAME [NO_REGISTRARS] SOURCES... [DEPS target...])
# One library per source folder. DEPS are linked publicly.
function(farm_library name)
  cmake_parse_arguments(ARG "NO_REGISTRARS" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY FARM_LIBRARIES ${name})
  if(NOT ARG_NO_REGISTRARS)
    set_property(GLOBAL APPEND PROPERTY FARM_WHOLE_LIBRARIES ${name}_static)
  endif()
endfunction()

# farm_executable(NAME SOURCES... [DEPS target...])
# A self-contained executable: our libraries among DEPS (and theirs) are linked from their archives.
function(farm_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_property(TARGET ${name} PROPERTY FARM_DEPS ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY FARM_EXECUTABLES ${name})
endfunction()

# Appends to the global list FARM_CLOSURE the libraries of ours that NAME needs, NAME after them, each once.
function(_farm_closure name)
  get_property(done GLOBAL PROPERTY FARM_CLOSURE)
  if(name IN_LIST done)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY FARM_LIBRARIES)
  get_property(deps TARGET ${name} PROPERTY LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(dep IN_LIST libs)
      _farm_closure(${dep})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY FARM_CLOSURE ${name})
endfunction()

# Run once every folder is read: the archives and the executables' links. An archive names only the
# system libraries of its own library; an executable lists every archive it needs once (a whole archive
# listed twice would define its symbols twice), each before the ones it uses.
function(_farm_link_executables)
  get_property(libs GLOBAL PROPERTY FARM_LIBRARIES)
  get_property(whole GLOBAL PROPERTY FARM_WHOLE_LIBRARIES)
  foreach(lib IN LISTS libs)
    add_library(${lib}_static STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${lib}>)
    get_property(deps TARGET ${lib} PROPERTY LINK_LIBRARIES)
    foreach(dep IN LISTS deps)
      if(NOT dep IN_LIST libs)
        target_link_libraries(${lib}_static PUBLIC ${dep})
      endif()
    endforeach()
    target_include_directories(${lib}_static INTERFACE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${lib}_static INTERFACE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
  list(JOIN whole "," whole)
  get_property(exes GLOBAL PROPERTY FARM_EXECUTABLES)
  foreach(exe IN LISTS exes)
    set_property(GLOBAL PROPERTY FARM_CLOSURE "")
    get_property(deps TARGET ${exe} PROPERTY FARM_DEPS)
    set(others)
    foreach(dep IN LISTS deps)
      if(dep IN_LIST libs)
        _farm_closure(${dep})
      else()
        list(APPEND others ${dep})
      endif()
    endforeach()
    get_property(closure GLOBAL PROPERTY FARM_CLOSURE)
    list(REVERSE closure)
    list(TRANSFORM closure APPEND _static)
    target_link_libraries(${exe} PRIVATE ${closure} ${others})
    set_property(TARGET ${exe} PROPERTY LINK_LIBRARY_OVERRIDE "WHOLE_ARCHIVE,${whole}")
    target_link_options(${exe} PRIVATE -Wl,--as-needed)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _farm_link_executables)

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
