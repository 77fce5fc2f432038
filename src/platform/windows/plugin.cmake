# The Windows build of the plug-in: Tankora.asi, a 64-bit DLL that ScriptHookV.dll loads.
#
# The plug-in's code is a static library, so that the Windows stand-in host can link it
# too (for the settings checker); Tankora.asi is the entry point plus that library.
# The C and C++ runtimes are linked in (-static): the DLL imports only from
# ScriptHookV.dll and from Windows' own DLLs.

# Import library for ScriptHookV.dll, binding our plain names to the host's decorated ones.
set(TANKORA_HOST_DEF ${CMAKE_CURRENT_LIST_DIR}/ScriptHookV.def)
set(TANKORA_HOST_IMPLIB ${CMAKE_CURRENT_BINARY_DIR}/libScriptHookV.a)
add_custom_command(
  OUTPUT ${TANKORA_HOST_IMPLIB}
  COMMAND ${CMAKE_DLLTOOL} -d ${TANKORA_HOST_DEF} -D ScriptHookV.dll -l ${TANKORA_HOST_IMPLIB}
  DEPENDS ${TANKORA_HOST_DEF}
  COMMENT "Import library for ScriptHookV.dll")
add_custom_target(tankora_host_implib DEPENDS ${TANKORA_HOST_IMPLIB})
add_library(tankora_host_imports INTERFACE)
add_dependencies(tankora_host_imports tankora_host_implib)
target_link_libraries(tankora_host_imports INTERFACE ${TANKORA_HOST_IMPLIB})

# The library: the plug-in's code with the private-profile calls. The entry point and
# the system facts (tick count, main module, own file name) go only into Tankora.asi;
# the stand-in host links the library with its own facts, as the Linux host does.
set(TANKORA_ENTRY_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dll_main.cpp ${CMAKE_CURRENT_LIST_DIR}/system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_size.cpp)
set(TANKORA_LIBRARY_SOURCES ${TANKORA_PORTABLE_SOURCES} ${TANKORA_PLATFORM_SOURCES})
list(REMOVE_ITEM TANKORA_LIBRARY_SOURCES ${TANKORA_ENTRY_SOURCES})

add_library(tankora_plugin STATIC ${TANKORA_LIBRARY_SOURCES})
target_include_directories(tankora_plugin PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
tankora_warnings(tankora_plugin)

add_library(Tankora SHARED ${TANKORA_ENTRY_SOURCES})
target_link_libraries(Tankora PRIVATE tankora_plugin tankora_host_imports)
set_target_properties(Tankora PROPERTIES PREFIX "" OUTPUT_NAME Tankora SUFFIX ".asi"
  # Beside the stand-in host's programs, at the top of the build folder.
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# The loader needs no export: DllMain is the entry point, not an export, and nothing
# of the plug-in or the runtimes linked in is exported.
target_link_options(Tankora PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--exclude-all-symbols)
# Parts of the static C++ runtime left out (runtime_size.cpp): the demangler and the
# runtime's errors that carry a text.
set(TANKORA_RUNTIME_WRAPPED __cxa_demangle
  _ZSt17__throw_bad_allocv _ZSt28__throw_bad_array_new_lengthv _ZSt16__throw_bad_castv _ZSt18__throw_bad_typeidv
  _ZSt21__throw_bad_exceptionv _ZSt19__throw_logic_errorPKc _ZSt19__throw_range_errorPKc
  _ZSt20__throw_domain_errorPKc _ZSt20__throw_length_errorPKc _ZSt20__throw_out_of_rangePKc
  _ZSt21__throw_runtime_errorPKc _ZSt22__throw_overflow_errorPKc _ZSt23__throw_underflow_errorPKc
  _ZSt24__throw_invalid_argumentPKc _ZSt24__throw_out_of_range_fmtPKcz)
foreach(symbol ${TANKORA_RUNTIME_WRAPPED})
  target_link_options(Tankora PRIVATE "LINKER:--wrap=${symbol}")
endforeach()
