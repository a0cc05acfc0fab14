# Title nodes, the node manager, the edit record, the media item extensions
# and the slide records they build on.
brennow_add_gtest(CodeNodesTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MediaNodeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditRecordTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SlideRecordTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MediaItemExtendedTest.cpp
  LIBS BrennowCode Pelliform Host Quillon TestFixtures
  WIDGETS
  LABELS sanitize)
