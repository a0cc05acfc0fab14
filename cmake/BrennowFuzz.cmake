# The start shared by the libFuzzer targets in tests/<Area>/fuzz, which build
# inside the tree and as projects of their own (what test.sh configures):
# returns from the calling file unless BRENNOW_FUZZ is on (off by default),
# and insists on clang.
macro(brennow_fuzz_start)
  if(CMAKE_SOURCE_DIR STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    set(CMAKE_CXX_STANDARD 20)
    set(CMAKE_CXX_STANDARD_REQUIRED ON)
  endif()
  option(BRENNOW_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
  if(NOT BRENNOW_FUZZ)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BRENNOW_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(NOT DEFINED BRENNOW_REPOSITORY_ROOT)
    include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/BrennowCompilerCache.cmake)
  endif()
endmacro()
