# The subtitle loader of the editor's Subtitle tab: menus, files beside the
# video, the encoding menu and the file panel (offscreen widgets).
brennow_add_gtest(CodeSubtitleLoaderTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoadSubtitleTest.cpp
  LIBS BrennowCode Pelliform Tessarine Host
  WIDGETS)
