# The whole flow through the main window on a private X server: titles added
# on the Source page, the default menu, a DVD folder and an ISO image from the
# Burn tab, read back by lsdvd and libdvdnav, then the project saved and
# reopened; the desktop services are stand-ins on private D-Bus daemons.
if(TARGET BrennowTestDvdNavigation)
  brennow_add_gtest(CodeBurnFlowTests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/BurnFlowTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/MainWindowFlow.cpp
      ${CMAKE_CURRENT_LIST_DIR}/PackageTestSupport.cpp
      ${CMAKE_SOURCE_DIR}/tests/Foundation/StandInBus.cpp
    LIBS BrennowCode Foundation Host Qt6::DBus Qt6::Widgets TestFixtures BrennowTestSupport BrennowTestDvdNavigation
    WIDGETS X11
    LABELS e2e
    TIMEOUT 300
    PRIVATE_OF Foundation)
endif()
