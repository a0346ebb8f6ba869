# zoror_component(NAME [TEST_DEPS dep...])
#
# The library links what the component list (cmake/components.cmake) gives
# NAME, and nothing else, so the list is the one place a dependency is
# declared.
#
# One library per component folder: every *.cc in the folder and its
# subfolders (testdata aside) is part of the library except *_test.cc, and
# each *_test.cc becomes its own test executable linked against the library. Globbing keeps adding a file a
# one-step change and keeps parallel work on different files from colliding
# in the build files.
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
  if(ZOROR_TESTS)
    foreach(t ${tests})
      get_filename_component(tname ${t} NAME_WE)
      set(exe ${name}_${tname})
      add_executable(${exe} ${t})
      target_link_libraries(${exe} PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gtest_main)
      gtest_discover_tests(${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                           DISCOVERY_TIMEOUT 60)
    endforeach()
  endif()
endfunction()
