# Each test folder builds one GoogleTest program from every *.cpp it holds,
# so adding a test file never needs a CMake edit.
find_package(GTest QUIET)

# PLAIN_MAIN: the folder's code needs no library, so GoogleTest's own main serves.
function(vz_test_folder name)
  cmake_parse_arguments(ARG "PLAIN_MAIN" "" "LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# A static library from every source under the given subfolders of the current folder.
function(vz_glob_sources out)
  set(_all)
  foreach(dir ${ARGN})
    file(GLOB _s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND _all ${_s})
  endforeach()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()
