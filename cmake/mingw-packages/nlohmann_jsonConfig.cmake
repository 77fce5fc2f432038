# nlohmann-json for the MinGW build (see HeaderOnly.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
tankora_header_only_package(nlohmann_json::nlohmann_json nlohmann)
