# zoror_embed(TARGET <target> DIR <data folder> SYMBOL <function>
#             [INCLUDE <entry>...])
#
# Builds every file under DIR into TARGET as read-only data, reachable
# through `const base::EmbeddedFS& <function>()` (base/embed.h). SYMBOL may
# be namespace-qualified, e.g. styles::Embedded; the component declares the
# function in its own header. Files and folders whose name starts with "."
# are left out, so a ".gitkeep" keeps an empty folder in the tree without
# being embedded.
#
# INCLUDE limits the tree to the named files and folders directly under DIR
# (paths keep DIR as their root), for a data folder that also holds the
# component's sources. Every entry must exist.
#
# The source is generated at build time by embedgen (cmake/embedgen.cc),
# a small host program. It runs again when a file under DIR changes: every
# file and folder under DIR is a dependency, and CONFIGURE_DEPENDS re-globs
# on each build, so added and removed files are noticed too (a removal also
# touches its folder, which is itself a dependency).

set(ZOROR_EMBEDGEN_SOURCE ${CMAKE_CURRENT_LIST_DIR}/embedgen.cc)

if(NOT TARGET zoror_embedgen)
  add_executable(zoror_embedgen ${ZOROR_EMBEDGEN_SOURCE})
  set_target_properties(zoror_embedgen PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)
endif()

function(zoror_embed)
  cmake_parse_arguments(ARG "" "TARGET;DIR;SYMBOL" "INCLUDE" ${ARGN})
  if(NOT ARG_TARGET OR NOT ARG_DIR OR NOT ARG_SYMBOL)
    message(FATAL_ERROR "zoror_embed needs TARGET, DIR and SYMBOL")
  endif()
  # The generator runs in the binary folder: a relative DIR is taken from
  # the calling CMakeLists' folder, as other source paths are.
  get_filename_component(dir ${ARG_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT IS_DIRECTORY ${dir})
    message(FATAL_ERROR "zoror_embed: ${dir} is not a folder")
  endif()

  if(ARG_INCLUDE)
    set(inputs "")
    foreach(entry ${ARG_INCLUDE})
      if(IS_DIRECTORY ${dir}/${entry})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS LIST_DIRECTORIES true ${dir}/${entry}/*)
        list(APPEND inputs ${dir}/${entry} ${found})
      elseif(EXISTS ${dir}/${entry})
        list(APPEND inputs ${dir}/${entry})
      else()
        message(FATAL_ERROR "zoror_embed: ${dir}/${entry} does not exist")
      endif()
    endforeach()
    set(dir_dep "")
  else()
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS LIST_DIRECTORIES true ${dir}/*)
    set(dir_dep ${dir})
  endif()
  list(SORT inputs)

  string(REPLACE "::" "_" stem ${ARG_SYMBOL})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${stem}.cc)
  add_custom_command(
    OUTPUT ${out}
    COMMAND zoror_embedgen ${dir} ${out} ${ARG_SYMBOL} ${ARG_INCLUDE}
    DEPENDS zoror_embedgen ${dir_dep} ${inputs}
    COMMENT "Embedding ${dir} as ${ARG_SYMBOL}"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${out})
  if(NOT ARG_TARGET STREQUAL "base")
    target_link_libraries(${ARG_TARGET} PRIVATE base)
  endif()
endfunction()
