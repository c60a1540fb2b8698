# Reads tools/harness/wine.env, where Wine is and the environment every Wine
# process gets, into
#   VANTREL_WINE              the wine64 program
#   VANTREL_WINESERVER        its server
#   VANTREL_WINE_ENVIRONMENT  the NAME=value entries, a list
# The one reader of the file: the harness's generated wine_setup.h carries
# what it reads to every Wine process the project starts. Included by the
# toolchain files, which CMake runs before any project, so it uses nothing but
# its own folder.
set(VANTREL_WINE_SETTINGS ${CMAKE_CURRENT_LIST_DIR}/../tools/harness/wine.env)
cmake_path(NORMAL_PATH VANTREL_WINE_SETTINGS)
file(STRINGS ${VANTREL_WINE_SETTINGS} vantrel_wine_lines REGEX "^[a-z]+=")
set(VANTREL_WINE "")
set(VANTREL_WINESERVER "")
set(VANTREL_WINE_ENVIRONMENT "")
foreach(line IN LISTS vantrel_wine_lines)
  string(FIND "${line}" "=" equals)
  string(SUBSTRING "${line}" 0 ${equals} name)
  math(EXPR equals "${equals} + 1")
  string(SUBSTRING "${line}" ${equals} -1 value)
  if(name STREQUAL "wine")
    set(VANTREL_WINE "${value}")
  elseif(name STREQUAL "wineserver")
    set(VANTREL_WINESERVER "${value}")
  elseif(name STREQUAL "environment")
    list(APPEND VANTREL_WINE_ENVIRONMENT "${value}")
  else()
    message(FATAL_ERROR "${VANTREL_WINE_SETTINGS}: unknown setting '${name}'")
  endif()
endforeach()
if(NOT VANTREL_WINE OR NOT VANTREL_WINESERVER)
  message(FATAL_ERROR "${VANTREL_WINE_SETTINGS} names no wine or no wineserver")
endif()
