# The menu music dialog: its edge cases, volume and playback through the null
# sound output (offscreen); the volume pop-up and "Other" on a real X server.
brennow_add_gtest(CodeMenuMusicDialogTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuMusicDialogTest.cpp
  LIBS BrennowCode Foundation Trennic Pelliform Vornack Host TestFixtures Qt6::Test
  WIDGETS
  TIMEOUT 240)
# A tree that copies another's generated files has no songs target.
if(TARGET BrennowSongs)
  add_dependencies(CodeMenuMusicDialogTests BrennowSongs)
endif()
brennow_add_gtest(CodeMenuMusicDialogX11Tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuMusicDialogX11Test.cpp
  LIBS BrennowCode Foundation Host TestFixtures BrennowTestSupport Qt6::Test
  X11
  TIMEOUT 120)
