# Utility functions: texts, names, files, mount paths, drawing by parts, the
# custom values file and the address resolution (against a loopback server).
# Labelled sanitize: the text functions take outside text (names, addresses,
# durations) and the custom values file may be damaged.
brennow_add_gtest(FoundationUtilitiesTests WIDGETS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UtilitiesTextTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UtilitiesFilesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/UtilitiesDrawTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UtilitiesNetworkTest.cpp
  LIBS Foundation Host Volumes BrennowTestSupport Qt6::Network Qt6::Widgets
  PRIVATE_OF Foundation LABELS sanitize)
