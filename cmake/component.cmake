# zoror_component(NAME DEPS dep...)
#
# One library per component folder: every *.cc beside the CMakeLists is part
# of the library except *_test.cc, and each *_test.cc becomes its own test
# executable linked against the library. Globbing keeps adding a file a
# one-step change and keeps parallel work on different files from colliding
# in the build files.
function(zoror_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  list(REMOVE_ITEM srcs ${tests} "")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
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
