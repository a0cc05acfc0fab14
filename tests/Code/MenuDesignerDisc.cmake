# The menu designer against the authored disc (runs <build>/bin/author-job).
pkg_check_modules(DESIGNER_DVDREAD IMPORTED_TARGET dvdread)
if(TARGET author-job AND TARGET BrennowTestDvdNavigation AND DESIGNER_DVDREAD_FOUND)
  brennow_add_gtest(CodeMenuDesignerDiscE2ETests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuDesignerDiscTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MenuDiscSupport.cpp
    LIBS BrennowCode Trennic Lumivane Pelliform Host TestMediaItems BrennowTestSupport
      BrennowTestDvdNavigation PkgConfig::DESIGNER_DVDREAD
    PRIVATE_OF Lumivane
    WIDGETS TIMEOUT 900 LABELS e2e)
  add_dependencies(CodeMenuDesignerDiscE2ETests author-job)
endif()
