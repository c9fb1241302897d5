# Warning flags for every target of the project; the CI build (scripts/test) makes them errors.
option(VANTRIX_WERROR "Treat warnings as errors" OFF)

function(vantrix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  # GCC 12 warns of an overlapping memcpy inside std::string's operator+ once it inlines it at -O2 and
  # above (GCC bugs 105329 and 105651): a false alarm about the standard library's own code, which a
  # Release build would otherwise turn into eleven errors.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(VANTRIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
