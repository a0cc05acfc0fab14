# The tool bar and its items, and the tip balloon.
brennow_add_gtest(ToolBarTests WIDGETS SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ToolBarTest.cpp
  LIBS Foundation Brindle Host Qt6::Widgets Qt6::Test PRIVATE_OF Foundation)
