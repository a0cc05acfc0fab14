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
# Music from the music dialog on the authored disc (same readers).
if(TARGET author-job AND TARGET BrennowTestDvdNavigation AND DESIGNER_DVDREAD_FOUND)
  brennow_add_gtest(CodeMenuMusicDiscE2ETests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuMusicDiscTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MenuDiscSupport.cpp
    LIBS BrennowCode Foundation Trennic Pelliform Host TestMediaItems BrennowTestSupport
      BrennowTestDvdNavigation PkgConfig::DESIGNER_DVDREAD Qt6::Test
    WIDGETS TIMEOUT 900 LABELS e2e)
  add_dependencies(CodeMenuMusicDiscE2ETests author-job)
endif()
