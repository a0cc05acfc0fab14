# The hover-button family, the pop-up buttons and the other image buttons.
brennow_add_gtest(FoundationButtonsTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ButtonsSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HoverButtonTest.cpp
  LIBS Foundation Host Brindle Qt6::Test
  PRIVATE_OF Foundation
  WIDGETS)
