# nlohmann_json (JSON) and CLI11 (command-line options), the header-only
# Debian packages that qvdb is built on. QV_QVDB says whether both were
# found: builds with tests or fuzz targets require them, and so do the
# release builds (QV_RELEASE), whose packages hold every program; the demo
# builds without qvdb when they are missing.
#
# A native build finds them through their CMake package files. A cross build
# must not search the build machine's /usr/include as a whole, which holds
# the build machine's C library headers: it copies just the two header trees
# into the build tree and makes the same targets on them, so that the
# Windows executables compile against exactly the headers of the Linux build.
option(QV_RELEASE "Build for the release packages: every program or none" OFF)
if(QV_BUILD_TESTS OR QV_FUZZ OR QV_RELEASE)
  set(QV_HEADER_ONLY_MODE REQUIRED)
else()
  set(QV_HEADER_ONLY_MODE QUIET)
endif()

if(CMAKE_CROSSCOMPILING)
  set(QV_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only)
  set(QV_QVDB ON)
  foreach(package IN ITEMS "nlohmann_json;nlohmann/json.hpp;nlohmann"
                           "CLI11;CLI/CLI.hpp;CLI")
    list(GET package 0 name)
    list(GET package 1 header)
    list(GET package 2 tree)
    find_path(QV_${name}_INCLUDE_DIR ${header}
      PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(QV_${name}_INCLUDE_DIR)
      file(COPY ${QV_${name}_INCLUDE_DIR}/${tree} DESTINATION ${QV_HEADER_ONLY_DIR})
    elseif(QV_HEADER_ONLY_MODE STREQUAL "REQUIRED")
      message(FATAL_ERROR "${header} not found: apt-get install nlohmann-json3-dev libcli11-dev")
    else()
      set(QV_QVDB OFF)
    endif()
  endforeach()
  if(QV_QVDB)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json CLI11::CLI11 PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES ${QV_HEADER_ONLY_DIR})
  endif()
else()
  find_package(nlohmann_json 3.11 ${QV_HEADER_ONLY_MODE})
  find_package(CLI11 2.1 ${QV_HEADER_ONLY_MODE})
  if(nlohmann_json_FOUND AND CLI11_FOUND)
    set(QV_QVDB ON)
  else()
    set(QV_QVDB OFF)
  endif()
endif()

if(NOT QV_QVDB)
  message(WARNING "qvdb is left out: apt-get install nlohmann-json3-dev libcli11-dev")
endif()
