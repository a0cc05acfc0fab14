# The text field cells, the length formatter, the mouse-action field and the
# drop-down edit menu; the menu's pop-up behaviour once more on a real X server.
brennow_add_gtest(FoundationTextCellsTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ButtonsSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextCellsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditMenuTest.cpp
  LIBS Foundation Host Brindle Qt6::Test
  WIDGETS)
brennow_add_gtest(FoundationEditMenuX11Tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditMenuX11Test.cpp
  LIBS Foundation Host Qt6::Test
  X11)
set_target_properties(FoundationTextCellsTests PROPERTIES AUTOMOC ON)
set_target_properties(FoundationEditMenuX11Tests PROPERTIES AUTOMOC ON)
