# Shared helpers for the project's targets.

# brennow_shared_library(<name> SOURCES ...): one shared library per Platform
# or Common folder. Headers live beside the sources and are included as
# "<Folder>/<Header>.h", so the parent folder is the public include root.
function(brennow_shared_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  set_target_properties(${name} PROPERTIES
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
endfunction()
