# The table header painter, the table cells and the custom table views.
brennow_add_gtest(TablesTests WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/TablesTest.cpp
  LIBS Foundation Brindle Host Qt6::Widgets Qt6::Test)
