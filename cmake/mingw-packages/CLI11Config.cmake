# CLI11 for the MinGW build (see HeaderOnly.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
tankora_header_only_package(CLI11::CLI11 CLI)
