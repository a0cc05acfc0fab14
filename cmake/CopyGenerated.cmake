# cmake -DFROM=<share> -DTO=<share> -DSKIP=<list file> -P CopyGenerated.cmake
# Copies every file under FROM into TO but those SKIP names (one path relative
# to the share folder per line: what the tree stages from the sources itself).
cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${FROM}")
  message(FATAL_ERROR "${FROM} does not exist: build that tree first")
endif()
file(STRINGS "${SKIP}" skip)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${FROM}" "${FROM}/*")
foreach(rel IN LISTS files)
  if(NOT rel IN_LIST skip)
    get_filename_component(folder "${TO}/${rel}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${FROM}/${rel}" "${TO}/${rel}" ONLY_IF_DIFFERENT)
  endif()
endforeach()
