# The language and the warnings every part of the tree is built with: the
# top-level build (the program, the tests, the web page's module) and the
# tools when they are configured on their own (cmake -S tools).
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

option(VANTREL_WERROR "Treat compiler warnings as errors" OFF)

if(MSVC)
  add_compile_options(/W4)
  if(VANTREL_WERROR)
    add_compile_options(/WX)
  endif()
else()
  add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
  if(VANTREL_WERROR)
    add_compile_options(-Werror)
  endif()
endif()
