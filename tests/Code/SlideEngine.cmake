# The slideshow frame engine: timeline, start offsets, transition frames and
# the engine's own copy of the slides while its worker runs.
brennow_add_gtest(CodeSlideEngineTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SlideEngineTest.cpp
  LIBS BrennowCode Host
  GUI
  LABELS threads)
