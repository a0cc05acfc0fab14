# Batched compiles: each library's and tool's sources are compiled a few at a
# time, one compiler run per batch, which spends most of its time parsing the
# Qt and FFmpeg headers once instead of once per file (three to four times
# less compile time in every tree).
#
# CMake's own UNITY_BUILD names the sources by absolute path inside the batch
# files, so a clone in another folder would miss the compiler cache; these
# batch files name them relative to themselves instead. A batch shares one
# translation unit: names at namespace scope of a source file (anonymous
# namespaces too) must not clash with those of another file of its target.
# -DBRENNOW_UNITY=OFF compiles file by file (to check that each source file
# includes what it uses); a target with the property BRENNOW_UNITY OFF is
# always compiled file by file.
option(BRENNOW_UNITY "Compile sources in batches" ON)
set(BRENNOW_UNITY_BATCH 8 CACHE STRING "Source files per batch")

# brennow_unity(<target>): compiles the target's own C++ sources in batches.
function(brennow_unity target)
  get_target_property(wanted ${target} BRENNOW_UNITY)
  if(wanted STREQUAL "OFF")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(files)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
    get_source_file_property(generated ${source} TARGET_DIRECTORY ${target} GENERATED)
    if(generated OR source MATCHES "^${CMAKE_BINARY_DIR}/")
      continue()
    endif()
    # A file-scope using-directive would reach the files after it in its
    # batch: such a file is compiled alone.
    file(STRINGS ${source} directives REGEX "^using namespace ")
    if(directives)
      continue()
    endif()
    list(APPEND files ${source})
  endforeach()
  list(LENGTH files count)
  if(count LESS 2)
    return()
  endif()

  set(unity_dir ${binary_dir}/${target}_batches)
  set(batches)
  set(content)
  set(in_batch 0)
  set(index 0)
  foreach(source IN LISTS files)
    file(RELATIVE_PATH relative ${unity_dir} ${source})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL BRENNOW_UNITY_BATCH)
      file(CONFIGURE OUTPUT ${unity_dir}/batch_${index}.cpp CONTENT "${content}")
      list(APPEND batches ${unity_dir}/batch_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(content)
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    file(CONFIGURE OUTPUT ${unity_dir}/batch_${index}.cpp CONTENT "${content}")
    list(APPEND batches ${unity_dir}/batch_${index}.cpp)
  endif()

  set_source_files_properties(${files} TARGET_DIRECTORY ${target}
    PROPERTIES HEADER_FILE_ONLY ON)
  # GCC takes a source file's classes for a header's inside a batch and would
  # warn of every member whose type is the file's own (anonymous namespace).
  set_source_files_properties(${batches} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_AUTOGEN ON COMPILE_OPTIONS -Wno-subobject-linkage)
  target_sources(${target} PRIVATE ${batches})
endfunction()

# brennow_unity_directory(<dir>): batches every library and executable
# defined in <dir> and the folders below it.
function(brennow_unity_directory dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      brennow_unity(${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    brennow_unity_directory(${subdir})
  endforeach()
endfunction()
