# The background and frame editor: time fields, saving, Default and Cancel,
# still frames from the thumbnail service and the slideshow player
# (offscreen, the null sound output); its placement on a real X server.
brennow_add_gtest(CodeMenuVideoEditTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuVideoEditTest.cpp
  LIBS BrennowCode Foundation Trennic Pelliform Vornack Host TestFixtures TestMediaItems BrennowTestSupport Qt6::Test
  WIDGETS
  TIMEOUT 240)
brennow_add_gtest(CodeMenuVideoEditPlacementTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuVideoEditPlacementTest.cpp
  LIBS BrennowCode Foundation Host Qt6::Test
  X11)
