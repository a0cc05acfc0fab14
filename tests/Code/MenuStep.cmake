# The menu step: its rules against fixture and shipped catalogues, and the
# template browsers' cells and keyboard.
brennow_add_gtest(CodeMenuStepTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MenuStepRulesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TemplateBrowserTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MenuToolsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TemplateFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PackageTestSupport.cpp
  LIBS BrennowCode Trennic Pelliform Foundation Host Quillon Qt6::Test Qt6::Widgets
  WIDGETS)

# The Menu tab and the template server over loopback HTTPS: the download
# state, a download that fails for good, the new-templates notice.
brennow_add_gtest(CodeMenuDownloadTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MenuDownloadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TemplateArchives.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TemplateFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PackageTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoopbackHttps.cpp
  LIBS BrennowCode Trennic Pelliform Foundation Lumivane Host Quillon PkgConfig::LIBZIP Qt6::Network Qt6::Test Qt6::Widgets
  WIDGETS
  TIMEOUT 180)
