# The pull-down button, its cell and the styled menu. Labelled sanitize: the
# chosen entry outlives its removal from the menu.
brennow_add_gtest(PullDownTests WIDGETS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ButtonsSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/PullDownTest.cpp
  LIBS Foundation Host Brindle Qt6::Test
  LABELS sanitize)
