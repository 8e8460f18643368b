# Each library is one folder: every source below it belongs to it, so a new file never
# needs a CMake edit. Each test folder mirrors one library folder and builds one GoogleTest
# program from every test source below it.
find_package(GTest QUIET)

# Every .cpp below the current folder, skipping the listed subfolders.
function(vz_glob_tree out)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER _s EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  set(${out} ${_s} PARENT_SCOPE)
endfunction()

# A static library of the current folder's whole tree.
function(vz_layer_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LINKS" ${ARGN})
  vz_glob_tree(_sources EXCLUDE ${ARG_EXCLUDE})
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# PLAIN_MAIN: the folder's code needs no library, so GoogleTest's own main serves.
# LABELS go to every test of the folder (ctest -L). THREAD_SUITES names the test suites of a
# folder that also holds window tests which exercise the project's own threads: only those
# get the label threads (ThreadSanitizer runs them; Qt is not built with it).
function(vz_test_folder name)
  cmake_parse_arguments(ARG "PLAIN_MAIN" "PROCESSORS" "LIBS;EXCLUDE;LABELS;THREAD_SUITES" ${ARGN})
  if(NOT GTest_FOUND)
    return()
  endif()
  vz_glob_tree(_sources EXCLUDE ${ARG_EXCLUDE})
  if(NOT _sources)
    return()
  endif()
  if(ARG_PLAIN_MAIN)
    add_executable(${name} ${_sources})
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  else()
    # The shared main points the library's files at a temporary folder of the run.
    add_executable(${name} ${_sources} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  include(GoogleTest)
  # PROCESSORS: each test of the folder keeps that many cores busy (the whole program and
  # a simulated device network run beside the test), so a parallel run starts fewer at once
  # and their timers keep to time.
  set(_cores)
  if(ARG_PROCESSORS)
    set(_cores PROCESSORS ${ARG_PROCESSORS})
  endif()
  if(NOT ARG_THREAD_SUITES)
    set(_labels)
    if(ARG_LABELS)
      set(_labels LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 ${_labels} ${_cores})
    return()
  endif()
  list(TRANSFORM ARG_THREAD_SUITES APPEND ".*" OUTPUT_VARIABLE _suites)
  list(JOIN _suites ":" _filter)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${_filter}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 LABELS "${ARG_LABELS};threads")
  set(_rest)
  if(ARG_LABELS)
    set(_rest LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${_filter}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 ${_rest})
endfunction()

# Every source in the given subfolders of the current folder.
function(vz_glob_sources out)
  set(_all)
  foreach(dir ${ARGN})
    file(GLOB _s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND _all ${_s})
  endforeach()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()
