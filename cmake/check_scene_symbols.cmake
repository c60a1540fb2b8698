# Checks, with nm, rules of the scene library, and of every file built for
# AVX2 (the scene's kernels, the benchmark's memory floors), that no compiler
# sees:
#
# - The objects built for AVX2 define no code that another file can link to.
#   An inline function of a shared header or a library template, emitted
#   there, is one the linker may keep for the whole program, AVX2 instructions
#   and all; an optimised build usually inlines it away, so each file is also
#   built unoptimised for this check. Nor does such a file run anything at
#   start-up, before the processor has been asked. Each must define one table
#   of functions, kAvx2Kernels or kAvx2MemoryFloors, and only data beside it.
#   The scene's are checked with the library, the benchmark's alone.
# - No object of the library takes the guard of a function-local static, which
#   brings the runtime's threads and exceptions into the Windows program.
# - The library holds no wasm SIMD kernels: natively they are built through
#   SIMDe for the tests alone, and the program never runs them.
#
#   cmake -DNM=<nm> [-DSCENE_LIBRARY=<library>] [-DAVX2_OBJECTS=<object>|<object>...]
#         -P check_scene_symbols.cmake
cmake_minimum_required(VERSION 3.20)

if(NOT NM OR (NOT SCENE_LIBRARY AND NOT AVX2_OBJECTS))
  message(FATAL_ERROR "usage: cmake -DNM=<nm> [-DSCENE_LIBRARY=<library>] "
                      "[-DAVX2_OBJECTS=<object>|<object>...] -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

# The lines nm prints for file, one per symbol: "<value> <type> <name>".
function(read_symbols file options out)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "no such file: ${file}")
  endif()
  execute_process(COMMAND "${NM}" ${options} "${file}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} ${options} ${file} failed (${result}): ${errors}")
  endif()
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

set(faults "")

string(REPLACE "|" ";" avx2_objects "${AVX2_OBJECTS}")
foreach(object IN LISTS avx2_objects)
  read_symbols("${object}" "--defined-only;--demangle" lines)
  set(tables 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[0-9a-fA-F]* ([A-Za-z?]) (.*)$")
      continue()
    endif()
    set(type "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(name MATCHES "^kAvx2(Kernels|MemoryFloors)$" AND type MATCHES "^[DRB]$")
      math(EXPR tables "${tables} + 1")
    elseif(type MATCHES "^[TWi]$")
      # Lower-case t is code of this file alone; T, W (weak) and i (indirect)
      # are code that other files can be given.
      list(APPEND faults "${object} defines code other files can link to: ${name} (${type})")
    elseif(name MATCHES "^_GLOBAL__sub_I")
      list(APPEND faults "${object} runs code at start-up: ${name}")
    endif()
  endforeach()
  if(NOT tables EQUAL 1)
    list(APPEND faults "${object} defines ${tables} tables, not one of kAvx2Kernels or kAvx2MemoryFloors")
  endif()
endforeach()

if(SCENE_LIBRARY)
  read_symbols("${SCENE_LIBRARY}" "--undefined-only" lines)
  set(member "${SCENE_LIBRARY}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(.+):$")
      set(member "${CMAKE_MATCH_1}")
    elseif(line MATCHES "__cxa_guard_acquire$")
      list(APPEND faults "${member} guards a function-local static (__cxa_guard_acquire)")
    endif()
  endforeach()

  read_symbols("${SCENE_LIBRARY}" "--defined-only" lines)
  set(member "${SCENE_LIBRARY}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(.+):$")
      set(member "${CMAKE_MATCH_1}")
    elseif(line MATCHES " (kWasmSimdKernels|simde_[A-Za-z0-9_]*)$")
      list(APPEND faults "${member} holds wasm SIMD kernels: ${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "scene symbol rules broken:\n  ${text}")
endif()
message(STATUS "scene symbol rules hold")
