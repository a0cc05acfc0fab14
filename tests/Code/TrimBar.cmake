# The trim bar and the players' time texts.
brennow_add_gtest(CodeTrimBarTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrimBarTest.cpp
  LIBS BrennowCode Foundation
  WIDGETS)
