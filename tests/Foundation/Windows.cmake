# View and window extensions on real widgets (offscreen).
brennow_add_gtest(FoundationWindowTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowsTest.cpp
  LIBS Foundation Qt6::Widgets WIDGETS)
