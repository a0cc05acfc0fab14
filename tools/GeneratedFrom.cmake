# A tree configured with BRENNOW_GENERATED_FROM copies the artwork, templates,
# chime and effect list that the generators wrote into the other tree's
# staged resources, whenever the other tree made them anew.
set(from ${BRENNOW_GENERATED_FROM})
set(from_outputs
  ${from}/tools/artwork/artwork.stamp
  ${from}/tools/make-templates/templates.stamp
  ${from}/tools/make-effects/effects.stamp
  ${from}/share/brennow/Finished.wav
  "${from}/share/brennow/Music/Still Water.mp3")
get_property(staged GLOBAL PROPERTY BRENNOW_STAGED_RESOURCES)
set(staged_list ${CMAKE_CURRENT_BINARY_DIR}/staged-resources.txt)
file(WRITE ${staged_list} "")
foreach(file IN LISTS staged)
  file(RELATIVE_PATH rel ${BRENNOW_SHARE_DIR} ${file})
  file(APPEND ${staged_list} "${rel}\n")
endforeach()

set(generated_stamp ${CMAKE_CURRENT_BINARY_DIR}/generated.stamp)
add_custom_command(OUTPUT ${generated_stamp}
  COMMAND ${CMAKE_COMMAND} -DFROM=${from}/share/brennow -DTO=${BRENNOW_SHARE_DIR} -DSKIP=${staged_list}
          -P ${PROJECT_SOURCE_DIR}/cmake/CopyGenerated.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${generated_stamp}
  DEPENDS ${from_outputs} ${PROJECT_SOURCE_DIR}/cmake/CopyGenerated.cmake
  COMMENT "Copying the generated resources of ${from}" VERBATIM)
add_custom_target(BrennowGenerated DEPENDS ${generated_stamp})
add_dependencies(BrennowResources BrennowGenerated)
