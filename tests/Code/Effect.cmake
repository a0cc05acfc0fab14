# The effect panel's list of plug-in effects: the shipped file, and broken,
# hostile and missing ones.
brennow_add_gtest(CodeVideoEffectListTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VideoEffectListTest.cpp
  LIBS BrennowCode Tessarine Host
  LABELS sanitize)
