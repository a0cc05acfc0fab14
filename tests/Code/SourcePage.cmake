# The source page and its list controller with the real players, import
# sheet and thumbnails.
brennow_add_gtest(CodeSourcePageTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SourcePageTest.cpp
  LIBS BrennowCode Foundation Pelliform Vornack Marrowby Host Qt6::Widgets Qt6::Test TestFixtures TestMediaItems BrennowTestSupport
  WIDGETS TIMEOUT 300)
