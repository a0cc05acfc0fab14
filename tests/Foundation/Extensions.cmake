# Extensions of the system classes: strings, files, styled text, fonts, data,
# menus and framed pictures.
brennow_add_gtest(FoundationExtensionsTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/StringExtensionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileExtensionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataExtensionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextExtensionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WidgetExtensionsTest.cpp
  LIBS Foundation Host
  PRIVATE_OF Foundation
  WIDGETS
  LABELS sanitize)
