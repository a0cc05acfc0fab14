# Slide rendering and the transitions between slides.
brennow_add_gtest(CodeSlideShowTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SlideRenderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SlideTransitionTest.cpp
  LIBS BrennowCode Host TestFixtures
  GUI
  LABELS sanitize)
