# The project document's window side: the close question, the save panel and
# the default folder (offscreen widgets).
brennow_add_gtest(CodeDocumentTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DocumentTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PackageTestSupport.cpp
  LIBS BrennowCode Trennic Pelliform Host Quillon Qt6::Test
  WIDGETS
  PRIVATE_OF BrennowCode)
