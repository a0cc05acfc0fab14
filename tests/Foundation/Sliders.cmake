# The slider cells, the slider that draws with one, and the position bar.
brennow_add_gtest(SlidersTests WIDGETS SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SlidersTest.cpp
  LIBS Foundation Brindle Host Qt6::Widgets Qt6::Test)
