# Attaching and detaching disk images through a stand-in disk service on a
# private system bus.
brennow_add_gtest(FoundationDiskImagesTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DiskImagesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StandInBus.cpp
  LIBS Foundation Host Quillon Qt6::DBus LABELS threads PRIVATE_OF Foundation)
