# The import sheet and the windowless loader over generated media and
# authored discs; reads damaged and scrambled media.
brennow_add_gtest(ImportSheetTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImportSheetTest.cpp
  LIBS BrennowCode Pelliform Foundation Host Quillon TestFixtures TestMediaItems PalleckTestDiscs
  WIDGETS
  TIMEOUT 600
  LABELS sanitize
  PRIVATE_OF BrennowCode)
add_dependencies(ImportSheetTests Brastel)
