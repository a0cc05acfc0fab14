# The message box: its geometry steps, modal codes and sheets.
brennow_add_gtest(MessageBoxTests WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/MessageBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CheckBoxSliceFixture.h
  LIBS Foundation Brindle Host Qt6::Widgets Qt6::Test)
