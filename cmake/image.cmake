# zoror_build_image(<component> <maker> <image>)
#
# Makes the component's library its own objects plus an image that a maker
# program, built from those same objects, writes at build time: what every
# start would otherwise work out again from the built-in data. <maker> is
# the maker's source in the component's folder (left out of the library);
# it is given the path of <image>, a .cc in the component's build folder,
# and rewrites it only when it changes, so only then does it compile again.
# The maker runs again whenever it is relinked, which a change to the
# embedded data or the code causes.
function(zoror_build_image component maker image)
  get_filename_component(stem ${maker} NAME_WE)
  get_target_property(sources ${component} SOURCES)
  get_target_property(deps ${component} LINK_LIBRARIES)
  list(FILTER sources EXCLUDE REGEX "/${stem}\\.cc$")
  add_library(${component}_objects OBJECT ${sources})
  target_include_directories(${component}_objects PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${component}_objects PUBLIC ${deps})
  add_executable(zoror_${stem} ${CMAKE_CURRENT_SOURCE_DIR}/${maker})
  target_link_libraries(zoror_${stem} PRIVATE ${component}_objects)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${image})
  set(stamp ${out}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    BYPRODUCTS ${out}
    COMMAND zoror_${stem} ${out}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS zoror_${stem}
    COMMENT "Making ${image}"
    VERBATIM)
  add_custom_target(${component}_image DEPENDS ${stamp})
  set_source_files_properties(${out} PROPERTIES GENERATED TRUE)
  set_property(TARGET ${component} PROPERTY SOURCES "")
  target_sources(${component} PRIVATE $<TARGET_OBJECTS:${component}_objects> ${out})
  add_dependencies(${component} ${component}_image)
endfunction()
