# Shared helpers for the project's targets.

# brennow_shared_library(<name> SOURCES ...): one shared library per Platform
# or Common folder. Its public headers live in include/<Folder>/ and are
# included as "<Folder>/<Header>.h"; headers that are the library's own
# business stay beside its sources, off its users' include path.
function(brennow_shared_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  set_target_properties(${name} PROPERTIES
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
endfunction()
