# The drive watcher (fake backend, recorded udisks trees), the auto-load
# panel and the commercial-DVD notice (offscreen widgets).
brennow_add_gtest(CodeDriveWatcherTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DriveWatcherTest.cpp
  LIBS BrennowCode Foundation Host Qt6::DBus Qt6::Test
  WIDGETS
  PRIVATE_OF BrennowCode)
