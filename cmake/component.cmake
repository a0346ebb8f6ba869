# zoror_component(NAME [TEST_DEPS dep...])
#
# The library links what the component list (cmake/components.cmake) gives
# NAME, and nothing else, so the list is the one place a dependency is
# declared.
#
# One library per component folder: every *.cc in the folder and its
# subfolders (testdata aside) is part of the library except *_test.cc, and
# the *_test.cc files make one test executable linked against the library.
# Globbing keeps adding a file a one-step change and keeps parallel work on
# different files from colliding in the build files.
function(zoror_component name)
  cmake_parse_arguments(ARG "" "" "TEST_DEPS" ${ARGN})
  set(deps "")
  set(found FALSE)
  foreach(entry ${ZOROR_COMPONENTS})
    if(entry MATCHES "^${name}:(.*)$")
      string(STRIP "${CMAKE_MATCH_1}" line)
      separate_arguments(deps UNIX_COMMAND "${line}")
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "component ${name} is not in cmake/components.cmake")
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER srcs EXCLUDE REGEX "/testdata/")
  set(tests ${srcs})
  list(FILTER tests INCLUDE REGEX "_test\\.cc$")
  list(REMOVE_ITEM srcs ${tests} "")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${deps})
  # All of a component's tests link into one executable, one link per
  # component rather than per test file (the sanitizer build links slowly).
  if(ZOROR_TESTS AND tests)
    set(exe ${name}_tests)
    add_executable(${exe} ${tests})
    target_link_libraries(${exe} PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gtest_main)
    # Test code itself need not be fast, only the libraries it drives; its
    # designated initializers leave fields at their defaults on purpose.
    target_compile_options(${exe} PRIVATE -O0 -Wno-missing-field-initializers)
    if(ZOROR_SANITIZE)
      # A sanitized process takes about a fifth of a second to start and
      # end, longer than most test cases: there each executable runs as one
      # test. Its whole log shows on failure, so a sanitizer report follows
      # the name of the case that was running.
      add_test(NAME ${exe} COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    else()
      gtest_discover_tests(${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                           DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()
