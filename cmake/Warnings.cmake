# Warning flags for every target of the project; the CI build (scripts/test) makes them errors.
option(VANTRIX_WERROR "Treat warnings as errors" OFF)

function(vantrix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(VANTRIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
