# The title list's rows, list view, drop position, drop area and progress bar.
brennow_add_gtest(CodeSourceListTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SourceListTest.cpp
  LIBS BrennowCode Foundation Pelliform Host Qt6::Widgets Qt6::Test
  WIDGETS)
