# The shell's small windows and services: preferences, about, the sandbox
# stand-ins, the campaign check against a loopback HTTPS server, and the file
# copy with its sheet (offscreen widgets; the copy's worker thread runs under
# ThreadSanitizer too).
brennow_add_gtest(CodePrefsTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrefsWindowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SandboxServicesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PromotionTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LoopbackHttps.cpp
  LIBS BrennowCode Foundation Host Qt6::Test Qt6::Network
  WIDGETS)
set_target_properties(CodePrefsTests PROPERTIES AUTOMOC ON)

brennow_add_gtest(CodeFileCopyTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileCopyTest.cpp
  LIBS BrennowCode Host Qt6::Test
  WIDGETS
  LABELS threads)

# The campaign page in a real web view (Qt WebEngine, loaded by the window
# from its own module) against a loopback HTTPS server.
brennow_add_gtest(CodeCampaignPageTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CampaignPageTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LoopbackHttps.cpp
  LIBS BrennowCode Foundation Host Qt6::Network Qt6::Test
  PRIVATE_OF BrennowCode
  WIDGETS
  TIMEOUT 180)
set_target_properties(CodeCampaignPageTests PROPERTIES AUTOMOC ON)
