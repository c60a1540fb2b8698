# What a MinGW toolchain puts in the Windows program file beyond our own code,
# the cross build on Debian and MSYS2 on Windows alike.
if(NOT MINGW)
  return()
endif()

# The same sources give the same bytes: no link time in the PE header, and no
# build directory in anything the compiler records. The build tree is mapped
# last, so that GCC, which tries the last map first, sees it before the source
# tree it may lie in.
add_compile_options(
  "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
  "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
add_link_options(-Wl,--no-insert-timestamp)

# GCC for MinGW links default-manifest.o after every program when the
# toolchain has one: Debian's has none, MSYS2's has. It would put a second
# manifest beside the program's own, or the linker would refuse the pair. The
# driver looks for that file in -B directories first, so a stand-in of the
# same name keeps the toolchain's out: an empty archive, from which the linker
# takes nothing.
set(VANTREL_STAND_INS ${PROJECT_BINARY_DIR}/toolchain-stand-ins)
if(VANTREL_STAND_INS MATCHES "[ \t]")
  # The driver splits the path of the file it found at its spaces, so the
  # stand-in cannot live here; without a manifest to keep out none is needed.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=default-manifest.o
                  OUTPUT_VARIABLE toolchain_manifest OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${toolchain_manifest}")
    message(FATAL_ERROR "This toolchain links ${toolchain_manifest} into every program, "
      "beside the program's own manifest. The build keeps it out with a stand-in in the build "
      "directory, which GCC cannot use from a path with spaces: build in a directory whose path "
      "has none, not ${PROJECT_BINARY_DIR}")
  endif()
  return()
endif()
file(WRITE ${VANTREL_STAND_INS}/default-manifest.o "!<arch>\n")
add_link_options("-B${VANTREL_STAND_INS}/")
