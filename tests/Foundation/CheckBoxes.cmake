# Check box and radio button, link label and clickable text field.
brennow_add_gtest(CheckBoxesTests WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/CheckBoxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CheckBoxSliceFixture.h
  LIBS Foundation Brindle Host Qt6::Widgets Qt6::Test)
set_target_properties(CheckBoxesTests PROPERTIES AUTOMOC ON)
