# The menu songs the build synthesizes: real MP3 files of menu length that
# the music pickers accept, audible, unclipped and the same bytes every run.
if(TARGET make-songs)
  brennow_add_gtest(CodeSongsTests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SongsTest.cpp
    LIBS Pelliform Host Qt6::Core
    TIMEOUT 180)
  target_compile_definitions(CodeSongsTests PRIVATE
    BRENNOW_SONGS_DIR="${BRENNOW_SHARE_DIR}/Music" BRENNOW_MAKE_SONGS="$<TARGET_FILE:make-songs>")
  add_dependencies(CodeSongsTests BrennowSongs)
endif()
