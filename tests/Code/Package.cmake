# The project package: saving, reopening, links and names, old generations,
# killed saves, the user's entries kept; the reading of damaged packages runs
# under AddressSanitizer.
brennow_add_gtest(CodePackageTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PackageTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PackageKeepTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PackageTestSupport.cpp
  LIBS BrennowCode Trennic Pelliform Host Quillon
  WIDGETS
  PRIVATE_OF BrennowCode)
brennow_add_gtest(CodePackageReadTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PackageReadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PackageTestSupport.cpp
  LIBS BrennowCode Trennic Pelliform Host Quillon
  WIDGETS
  LABELS sanitize)
