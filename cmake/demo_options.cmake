# Makes the demo recorder's demo_options.h from tools/demo/demo_options.env,
# the defaults and limits of its options that scripts/run reads too, and sets
# VANTREL_DEMO_OPTIONS_DIR to the folder it is in. Included where the
# recorder's headers are compiled: the tools and their end-to-end tests.
set(demo_options_file ${CMAKE_CURRENT_LIST_DIR}/../tools/demo/demo_options.env)
cmake_path(NORMAL_PATH demo_options_file)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${demo_options_file})
file(STRINGS ${demo_options_file} demo_options REGEX "^[^#]")
set(demo_constants "")
foreach(option IN LISTS demo_options)
  if(NOT option MATCHES "^(k[A-Za-z]+)=([0-9]+)$")
    message(FATAL_ERROR "${demo_options_file}: '${option}' is not kName=number")
  endif()
  string(APPEND demo_constants "inline constexpr int ${CMAKE_MATCH_1} = ${CMAKE_MATCH_2};\n")
endforeach()
set(VANTREL_DEMO_OPTIONS_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated/demo)
file(CONFIGURE OUTPUT ${VANTREL_DEMO_OPTIONS_DIR}/demo_options.h CONTENT [[
// Made by CMake from @demo_options_file@.
#pragma once

@demo_constants@]] @ONLY)
