# Background panels and picture views.
brennow_add_gtest(BackgroundsTests WIDGETS SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BackgroundsTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/OpenedUrls.h
  LIBS Foundation Brindle Host Qt6::Widgets Qt6::Test PRIVATE_OF Foundation)
set_target_properties(BackgroundsTests PROPERTIES AUTOMOC ON)
