# The network features against a loopback HTTPS server: the HTTPS client's
# refusals and downloads, update checks and their schedule, analytics hits and the named
# usage events.
brennow_add_gtest(CodeNetworkTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LoopbackHttps.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UpdateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HttpsDownloadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnalyticsTest.cpp
  LIBS BrennowCode Foundation Trennic Host Quillon Qt6::Network Qt6::Test
  WIDGETS)
