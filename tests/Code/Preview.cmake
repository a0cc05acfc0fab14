# The disc preview's pure rules: where the remote moves the menu highlight.
brennow_add_gtest(CodePreviewHighlightTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PreviewHighlightTest.cpp
  LIBS BrennowCode Trennic Host Qt6::Core)
