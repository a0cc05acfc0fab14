# The burn job: its copy of the menu model and the merge lists; the job window
# authoring real folders and images from a small project, read back by lsdvd,
# with its stops, replacements and failures; a pseudo-drive holding data, and
# Locate against stand-in desktop services on private buses.
brennow_add_gtest(CodeBurnJobModelTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BurnJobModelTest.cpp
  LIBS BrennowCode Host TestFixtures TestMediaItems)

brennow_add_gtest(CodeBurnJobTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BurnJobTest.cpp ${CMAKE_CURRENT_LIST_DIR}/../Foundation/StandInBus.cpp
  LIBS BrennowCode Host TestFixtures TestMediaItems Qt6::DBus
  PRIVATE_OF Foundation
  WIDGETS
  LABELS e2e
  TIMEOUT 900)
