# Brings the Windows build tree up to date, so that the end-to-end tests run
# what the sources make now, not what was built last:
#   cmake -DSOURCE_DIR=... -DWINDOWS_BUILD_DIR=... -P build_windows.cmake
# The windows preset's own tree is configured through that preset when it is
# not yet, and built through it. A tree elsewhere is refused unless it is
# configured, builds these sources and is the release build, which is what
# ships. Either is built with CMAKE_BUILD_PARALLEL_LEVEL jobs when that is
# set, otherwise with one for every processor this process may use.
file(REAL_PATH "${SOURCE_DIR}" source)
file(REAL_PATH "${WINDOWS_BUILD_DIR}" tree)
file(REAL_PATH "${SOURCE_DIR}/build/windows" preset_tree)
set(targets vantrel foreground_probe cover_probe)

set(parallel "")
if(NOT DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
  # nproc counts the processors this process may run on (taskset, a
  # container's limit); the host's count is the fallback.
  execute_process(COMMAND nproc OUTPUT_VARIABLE jobs OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE counted ERROR_QUIET)
  if(NOT counted EQUAL 0 OR NOT jobs MATCHES "^[1-9][0-9]*$")
    cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
  endif()
  set(parallel --parallel ${jobs})
endif()

if(tree STREQUAL preset_tree)
  if(NOT EXISTS ${tree}/CMakeCache.txt)
    execute_process(COMMAND ${CMAKE_COMMAND} --preset windows WORKING_DIRECTORY ${source}
                    RESULT_VARIABLE configured)
    if(NOT configured EQUAL 0)
      message(FATAL_ERROR "the windows preset did not configure ${tree}")
    endif()
  endif()
  set(build ${CMAKE_COMMAND} --build --preset windows)
else()
  set(configure "cmake -S ${SOURCE_DIR} -B ${WINDOWS_BUILD_DIR} "
                "-DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake "
                "-DCMAKE_BUILD_TYPE=Release")
  string(CONCAT configure ${configure})
  set(cache ${WINDOWS_BUILD_DIR}/CMakeCache.txt)
  if(NOT EXISTS ${cache})
    message(FATAL_ERROR "${WINDOWS_BUILD_DIR} is no configured build tree; configure it: "
                        "${configure}, or use the windows preset's (${preset_tree})")
  endif()
  file(STRINGS ${cache} home REGEX "^CMAKE_HOME_DIRECTORY:")
  file(STRINGS ${cache} type REGEX "^CMAKE_BUILD_TYPE:")
  string(REGEX REPLACE "^[^=]*=" "" home "${home}")
  string(REGEX REPLACE "^[^=]*=" "" type "${type}")
  file(REAL_PATH "${home}" home)
  if(NOT home STREQUAL source)
    message(FATAL_ERROR "${WINDOWS_BUILD_DIR} builds ${home}, not these sources (${source})")
  endif()
  if(NOT type STREQUAL "Release")
    message(FATAL_ERROR "${WINDOWS_BUILD_DIR} is a '${type}' build, not the release build: "
                        "${configure}")
  endif()
  set(build ${CMAKE_COMMAND} --build ${WINDOWS_BUILD_DIR})
endif()

execute_process(COMMAND ${build} ${parallel} --target ${targets} WORKING_DIRECTORY ${source}
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the Windows tree ${WINDOWS_BUILD_DIR} did not build")
endif()
