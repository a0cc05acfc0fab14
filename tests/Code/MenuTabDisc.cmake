# The Menu tab through the main window on a private X server: titles, a
# template, text, picture, frame and music tools, the Burn tab's folder, and
# the disc's pages, sound and navigation against what the tab showed.
pkg_check_modules(MENUTAB_DVDREAD IMPORTED_TARGET dvdread)
if(TARGET BrennowTestDvdNavigation AND MENUTAB_DVDREAD_FOUND)
  brennow_add_gtest(CodeMenuTabDiscE2ETests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenuTabDiscTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/MainWindowFlow.cpp
      ${CMAKE_CURRENT_LIST_DIR}/MenuDiscSupport.cpp
      ${CMAKE_SOURCE_DIR}/tests/Foundation/StandInBus.cpp
    LIBS BrennowCode Foundation Trennic Host Qt6::DBus Qt6::Widgets Qt6::Test TestFixtures BrennowTestSupport
      BrennowTestDvdNavigation PkgConfig::MENUTAB_DVDREAD
    WIDGETS X11
    LABELS e2e
    TIMEOUT 600
    PRIVATE_OF Foundation)
endif()
