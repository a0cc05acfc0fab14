# The disc preview's pure rules: where the remote moves the menu highlight.
brennow_add_gtest(CodePreviewHighlightTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PreviewHighlightTest.cpp
  LIBS BrennowCode Trennic Host Qt6::Core)
# The test remote on an authored disc (runs <build>/bin/author-job).
pkg_check_modules(REMOTE_DVDREAD IMPORTED_TARGET dvdread)
if(TARGET author-job AND TARGET BrennowTestDvdNavigation AND REMOTE_DVDREAD_FOUND)
  brennow_add_gtest(CodeDvdRemoteE2ETests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DvdRemoteTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MenuDiscSupport.cpp
    LIBS BrennowCode Trennic Pelliform Host TestMediaItems BrennowTestSupport BrennowTestDvdNavigation
      PkgConfig::REMOTE_DVDREAD
    WIDGETS TIMEOUT 600 LABELS e2e)
  add_dependencies(CodeDvdRemoteE2ETests author-job)
endif()
