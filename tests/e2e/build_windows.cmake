# Brings the Windows build tree up to date, so that the end-to-end tests run
# what the sources make now, not what was built last:
#   cmake -DSOURCE_DIR=... -DWINDOWS_BUILD_DIR=... -P build_windows.cmake
# It refuses a tree that is not configured, builds other sources, or is not
# the release build, which is what ships.
set(configure "cmake -S ${SOURCE_DIR} -B ${WINDOWS_BUILD_DIR} "
              "-DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake "
              "-DCMAKE_BUILD_TYPE=Release")
string(CONCAT configure ${configure})
set(cache ${WINDOWS_BUILD_DIR}/CMakeCache.txt)
if(NOT EXISTS ${cache})
  message(FATAL_ERROR "${WINDOWS_BUILD_DIR} is no configured build tree; configure it: "
                      "${configure}")
endif()

file(STRINGS ${cache} home REGEX "^CMAKE_HOME_DIRECTORY:")
file(STRINGS ${cache} type REGEX "^CMAKE_BUILD_TYPE:")
string(REGEX REPLACE "^[^=]*=" "" home "${home}")
string(REGEX REPLACE "^[^=]*=" "" type "${type}")
file(REAL_PATH "${home}" home)
file(REAL_PATH "${SOURCE_DIR}" source)
if(NOT home STREQUAL source)
  message(FATAL_ERROR "${WINDOWS_BUILD_DIR} builds ${home}, not these sources (${source})")
endif()
if(NOT type STREQUAL "Release")
  message(FATAL_ERROR "${WINDOWS_BUILD_DIR} is a '${type}' build, not the release build: "
                      "${configure}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${WINDOWS_BUILD_DIR} --parallel 4
                        --target vantrel foreground_probe cover_probe
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the Windows tree ${WINDOWS_BUILD_DIR} did not build")
endif()
