# The picture-drawn pop-up cells, the arrow pop view and the three-part button.
brennow_add_gtest(PopCellsTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ButtonsSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PopCellsTest.cpp
  LIBS Foundation Host Brindle Qt6::Test
  WIDGETS)
