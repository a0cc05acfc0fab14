# Templates from the template server over loopback HTTPS: the extra-catalogue
# check, downloads with retries and priority, the delegate's calls, fonts
# registered in process, and the setting that turns the server off.
brennow_add_gtest(CodeTemplateDownloadTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TemplateDownloadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TemplateArchives.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TemplateFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoopbackHttps.cpp
  LIBS BrennowCode Lumivane Host Quillon PkgConfig::LIBZIP Qt6::Network Qt6::Gui
  GUI
  TIMEOUT 180)
