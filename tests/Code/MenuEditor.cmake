# The page editor's model and what a title frame shows, without widgets.
brennow_add_gtest(CodeMenuEditorTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MenuEditorLayoutTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MenuPageImageTest.cpp
  LIBS BrennowCode Trennic Lumivane Pelliform Host Quillon Qt6::Gui
  GUI)
