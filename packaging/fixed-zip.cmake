# Run by CPack after it made the zip. CPack already dates every entry by
# SOURCE_DATE_EPOCH, but it records the user and group ids of whoever built
# it; strip-nondeterminism clears them, puts the entries in name order and
# sets every date once more, so the zip depends on the sources alone.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set: make the package with scripts/package")
endif()
find_program(STRIP_NONDETERMINISM strip-nondeterminism)
if(NOT STRIP_NONDETERMINISM)
  message(FATAL_ERROR "strip-nondeterminism is missing: scripts/install-deps package installs it")
endif()
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  execute_process(
    COMMAND ${STRIP_NONDETERMINISM} --type zip --timestamp $ENV{SOURCE_DATE_EPOCH} ${zip}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
