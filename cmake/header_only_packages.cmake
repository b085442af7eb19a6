# nlohmann_json (JSON) and CLI11 (command-line options), both header-only
# Debian packages. A native build finds them through their CMake package
# files. A cross build must not search the build machine's /usr/include as a
# whole, which holds the build machine's C library headers: it copies just the
# two header trees into the build tree and makes the same targets on them, so
# that the Windows executables compile against exactly the headers of the
# Linux build.
if(CMAKE_CROSSCOMPILING)
  set(QV_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only)
  foreach(package IN ITEMS "nlohmann_json;nlohmann/json.hpp;nlohmann"
                           "CLI11;CLI/CLI.hpp;CLI")
    list(GET package 0 name)
    list(GET package 1 header)
    list(GET package 2 tree)
    find_path(QV_${name}_INCLUDE_DIR ${header}
      PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    file(COPY ${QV_${name}_INCLUDE_DIR}/${tree} DESTINATION ${QV_HEADER_ONLY_DIR})
  endforeach()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json CLI11::CLI11 PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${QV_HEADER_ONLY_DIR})
else()
  find_package(nlohmann_json 3.11 REQUIRED)
  find_package(CLI11 2.1 REQUIRED)
endif()
