# Media is opened in one place: Pelliform's openLocalInput. Fails when any
# other source file of the tree calls avformat_open_input itself, apart from
# the C plug-ins that stand apart (Varnel, Skarrow and Skarrow's tests).
# Run as: cmake -DROOT=<source tree> -P OneMediaOpening.cmake
set(allowed
  "Platform/Pelliform/FFmpegSupport.cpp"
  "Plugins/Varnel/"
  "Modules/skarrow/"
  "tests/Skarrow/")
set(folders Common Platform Plugins Modules Public tools bench tests)
set(offenders "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}"
    "${ROOT}/${folder}/*.c" "${ROOT}/${folder}/*.cc" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  foreach(source IN LISTS sources)
    set(isAllowed FALSE)
    foreach(prefix IN LISTS allowed)
      string(FIND "${source}" "${prefix}" at)
      if(at EQUAL 0)
        set(isAllowed TRUE)
      endif()
    endforeach()
    if(isAllowed)
      continue()
    endif()
    file(STRINGS "${ROOT}/${source}" hits REGEX "avformat_open_input[ \t]*\\(")
    if(hits)
      list(APPEND offenders "${source}")
    endif()
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "avformat_open_input outside Pelliform's openLocalInput:\n  ${text}")
endif()
