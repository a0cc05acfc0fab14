# The frame-sequence player, the progress bars, the waiting and busy views
# and the capacity bar.
brennow_add_gtest(ProgressTests WIDGETS SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ProgressTest.cpp
  LIBS Foundation Brindle Host Qt6::Widgets Qt6::Test PRIVATE_OF Foundation)
