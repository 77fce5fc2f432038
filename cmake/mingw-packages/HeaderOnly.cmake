# Header-only libraries of the build machine (Debian's -dev packages) for the MinGW
# build. Their headers sit in /usr/include beside the Linux C library's, which must not
# reach the cross compiler, so each gets a folder of its own holding a link to just its
# headers.
function(tankora_header_only_package target headers)
  if(TARGET ${target})
    return()
  endif()
  set(source /usr/include/${headers})
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "${target}: ${source} is missing (install the Debian -dev package)")
  endif()
  string(MAKE_C_IDENTIFIER ${target} folder)
  set(include ${CMAKE_BINARY_DIR}/header-only/${folder})
  file(MAKE_DIRECTORY ${include})
  file(CREATE_LINK ${source} ${include}/${headers} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${include})
endfunction()
