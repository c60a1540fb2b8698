# Cross build for 64-bit Windows with Debian's Clang and LLD on Debian's
# mingw-w64 headers, C runtime and GCC's libstdc++ (packages clang, lld,
# g++-mingw-w64-x86-64-posix and binutils-mingw-w64-x86-64, whose windres
# compiles the resources):
#   cmake -S . -B build/clang-windows -DCMAKE_TOOLCHAIN_FILE=cmake/clang-mingw-w64-x86_64.cmake
# The program is the one GCC builds, compiled by another compiler: it checks
# that the sources hold no dialect of one compiler only. It is not the one
# that ships.

# The GCC toolchain's file gives the system, the triple, windres, the search
# roots and Wine as the emulator; the compilers are Clang's.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(VANTREL_MINGW_SYSROOT /usr/${VANTREL_MINGW_TRIPLE})
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${VANTREL_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${VANTREL_MINGW_TRIPLE})
set(CMAKE_SYSROOT ${VANTREL_MINGW_SYSROOT})

# Clang 14 does not find libstdc++ where Debian's mingw-w64 GCC keeps it
# (lib/gcc/<triple>/<version>-posix), and without the sysroot it would read the
# host's own headers in /usr/include: both are named here, the library's
# headers searched before the C runtime's, as its <cmath> and others expect.
# The posix variant is the one scripts/install-deps installs; its libstdc++
# needs winpthreads.
file(GLOB vantrel_gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/${VANTREL_MINGW_TRIPLE}/*-posix)
list(SORT vantrel_gcc_dirs COMPARE NATURAL ORDER DESCENDING)
set(vantrel_gcc_dir "")
if(vantrel_gcc_dirs)
  list(GET vantrel_gcc_dirs 0 vantrel_gcc_dir)
endif()
if(NOT vantrel_gcc_dir OR NOT EXISTS ${vantrel_gcc_dir}/include/c++)
  message(FATAL_ERROR "No libstdc++ for ${VANTREL_MINGW_TRIPLE} in /usr/lib/gcc/${VANTREL_MINGW_TRIPLE}/*-posix: "
                      "install g++-mingw-w64-x86-64-posix (scripts/install-deps clang windows)")
endif()
set(vantrel_cxx_include ${vantrel_gcc_dir}/include/c++)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
  ${vantrel_cxx_include} ${vantrel_cxx_include}/${VANTREL_MINGW_TRIPLE} ${vantrel_cxx_include}/backward)
# LLD resolves archives in any order, so winpthreads can come first.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${vantrel_gcc_dir} -lpthread")
