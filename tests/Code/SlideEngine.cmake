# The slideshow frame engine: timeline, start offsets, transition frames and
# the engine's own copy of the slides while its worker runs.
brennow_add_gtest(CodeSlideEngineTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SlideEngineTest.cpp
  LIBS BrennowCode Host
  GUI
  LABELS threads)

# The slideshow player on its frame timer, with a song on the null sound
# output, and its view.
brennow_add_gtest(CodeSlidePlayerTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SlidePlayerTest.cpp
  LIBS BrennowCode Vornack Host TestFixtures
  WIDGETS)
