# The page editor's widgets: item views, the editor and its font box, under
# synthesized events (offscreen) and a real mouse (x11).
brennow_add_gtest(CodeMenuEditorViewsTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuEditorViewsTest.cpp
  LIBS BrennowCode Trennic Lumivane Foundation Host Qt6::Test Qt6::Widgets
  WIDGETS)
brennow_add_gtest(CodeMenuEditorX11Tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuEditorX11Test.cpp
  LIBS BrennowCode Trennic Lumivane Foundation Host Qt6::Test Qt6::Widgets
  X11)
