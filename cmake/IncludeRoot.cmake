# vantrix_include_root(target folder [PUBLIC|PRIVATE]): lets target (and, PUBLIC by default, whatever
# links it) include the headers of one source folder as "folder/Header.h", and nothing else of the
# source tree. The include root is a directory of the build tree that holds only a link named after the
# folder, so a library that does not link another cannot include that one's headers by accident.
function(vantrix_include_root target folder)
  set(visibility PUBLIC)
  if(ARGC GREATER 2)
    set(visibility ${ARGV2})
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${visibility} ${root})
endfunction()
