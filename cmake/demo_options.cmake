# Makes the demo recorder's demo_options.h from tools/demo/demo_options.env,
# where its options are written once (scripts/run reads them there too), and
# sets VANTREL_DEMO_OPTIONS_DIR to the folder it is in. Included where the
# recorder's headers are compiled: the tools and their end-to-end tests.
#
# The header holds every option as a row of kDemoOptions, which the
# recorder's parser and help go through, and the defaults and limits of each
# as constants named after it: kDemoSizeLowest, kDemoSizeDefaultWidth,
# kDemoScaleDefault and so on.
set(demo_options_file ${CMAKE_CURRENT_LIST_DIR}/../tools/demo/demo_options.env)
cmake_path(NORMAL_PATH demo_options_file)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${demo_options_file})
file(STRINGS ${demo_options_file} demo_options REGEX "^[^#]")
set(demo_rows "")
set(demo_constants "")
set(word "[^ ]+")
foreach(option IN LISTS demo_options)
  if(NOT option MATCHES "^([a-z]+) +(${word}) +(${word}) +(${word}) +(${word}) +(.+)$")
    message(FATAL_ERROR "${demo_options_file}: '${option}' is not NAME VALUE DEFAULT LOWEST HIGHEST HELP")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(value ${CMAKE_MATCH_2})
  set(default ${CMAKE_MATCH_3})
  set(lowest ${CMAKE_MATCH_4})
  set(highest ${CMAKE_MATCH_5})
  set(help ${CMAKE_MATCH_6})
  string(REPLACE "\"" "\\\"" help "${help}")
  string(SUBSTRING ${name} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${name} 1 -1 rest)
  set(constant kDemo${first}${rest})
  if(value STREQUAL "FILE")
    if(NOT lowest STREQUAL "-" OR NOT highest STREQUAL "-")
      message(FATAL_ERROR "${demo_options_file}: the FILE option '${name}' has limits; give - -")
    endif()
    set(kind kPath)
    set(lowest 0)
    set(highest 0)
  else()
    if(NOT lowest MATCHES "^[0-9]+$" OR NOT highest MATCHES "^[0-9]+$" OR lowest GREATER highest)
      message(FATAL_ERROR "${demo_options_file}: '${name}' needs whole-number limits, the lowest first")
    endif()
    string(APPEND demo_constants
      "inline constexpr int ${constant}Lowest = ${lowest};\n"
      "inline constexpr int ${constant}Highest = ${highest};\n")
    if(value STREQUAL "WxH")
      if(NOT default MATCHES "^([0-9]+)x([0-9]+)$")
        message(FATAL_ERROR "${demo_options_file}: the default of '${name}' is not WIDTHxHEIGHT")
      endif()
      set(kind kSize)
      string(APPEND demo_constants
        "inline constexpr int ${constant}DefaultWidth = ${CMAKE_MATCH_1};\n"
        "inline constexpr int ${constant}DefaultHeight = ${CMAKE_MATCH_2};\n")
    else()
      if(NOT default MATCHES "^[0-9]+$")
        message(FATAL_ERROR "${demo_options_file}: the default of '${name}' is not a whole number")
      endif()
      set(kind kNumber)
      string(APPEND demo_constants "inline constexpr int ${constant}Default = ${default};\n")
    endif()
  endif()
  string(APPEND demo_rows
    "    {\"${name}\", \"${value}\", \"${default}\", DemoOptionKind::${kind}, ${lowest}, ${highest},\n"
    "     \"${help}\"},\n")
endforeach()
set(VANTREL_DEMO_OPTIONS_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated/demo)
file(CONFIGURE OUTPUT ${VANTREL_DEMO_OPTIONS_DIR}/demo_options.h CONTENT [[
// Made by CMake from @demo_options_file@.
#pragma once

enum class DemoOptionKind { kSize, kNumber, kPath };

struct DemoOption {
    const char* name;          // --name on the command line
    const char* value;         // what the help calls its value
    const char* defaultValue;  // a path's is under the clone, which the recorder does not know
    DemoOptionKind kind;
    int lowest;                // a size's sides and a number, from lowest to highest
    int highest;
    const char* help;
};

inline constexpr DemoOption kDemoOptions[] = {
@demo_rows@};

@demo_constants@]] @ONLY)
