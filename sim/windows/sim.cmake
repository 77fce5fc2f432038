# The stand-in host for Windows, run under Wine.
#   stand-in-host/ScriptHookV.dll: the host (game model, dispatch, script context on
#     fibers, the command line) exporting the nine host operations under their
#     decorated names. In a folder of its own, so that it is never mistaken for the
#     game's script hook; it refuses to load into any program but tankora-sim.exe.
#   tankora-sim.exe: the game program; it carries the entity-pool instruction in its
#     own image, loads the host from stand-in-host/ and runs the host's command line.
# Scenarios load the real Tankora.asi from the build folder's top, beside
# tankora-sim.exe; the settings checker uses the plug-in's code linked into the host.
file(GLOB TANKORA_SIM_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_win.cpp)
list(REMOVE_ITEM TANKORA_SIM_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/launcher_win.cpp)

add_library(ScriptHookV SHARED ${TANKORA_SIM_CORE_SOURCES} ${TANKORA_SIM_PLATFORM_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/ScriptHookV-standin.def)
target_include_directories(ScriptHookV PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ScriptHookV PRIVATE tankora_plugin nlohmann_json::nlohmann_json CLI11::CLI11)
set_target_properties(ScriptHookV PROPERTIES PREFIX "" OUTPUT_NAME ScriptHookV
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/stand-in-host)
# Only the .def's names are exported; the runtimes are linked in, so the programs run
# under any Wine without MinGW's DLLs. The entry point checks the program before the
# runtime starts (standin_guard_win.cpp).
target_link_options(ScriptHookV PRIVATE -static -Wl,--exclude-all-symbols -Wl,--entry=StandInHostEntry)
tankora_warnings(ScriptHookV)

add_executable(tankora-sim ${CMAKE_CURRENT_LIST_DIR}/launcher_win.cpp)
target_include_directories(tankora-sim PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(tankora-sim ScriptHookV)
set_target_properties(tankora-sim PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(tankora-sim PRIVATE -static)
tankora_warnings(tankora-sim)
