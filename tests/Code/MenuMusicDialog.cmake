# The menu music dialog: its edge cases, volume and playback through the null
# sound output (offscreen); the volume pop-up and "Other" on a real X server.
brennow_add_gtest(CodeMenuMusicDialogTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuMusicDialogTest.cpp
  LIBS BrennowCode Foundation Trennic Pelliform Vornack Host TestFixtures Qt6::Test
  WIDGETS
  TIMEOUT 240)
add_dependencies(CodeMenuMusicDialogTests BrennowSongs)
