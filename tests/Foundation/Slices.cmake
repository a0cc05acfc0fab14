# Slice lookups, crops, styles, style tables and themes.
brennow_add_gtest(FoundationSlicesTests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SlicesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/StylesTest.cpp
  LIBS Foundation Brindle Quillon Host)
brennow_add_gtest(FoundationThemeTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ThemeTest.cpp
  LIBS Foundation LABELS threads)
