# Pop-up and simple windows, menu items, the link label, the category list
# and the position bar's keyboard (offscreen).
brennow_add_gtest(Windows2Tests WIDGETS SOURCES ${CMAKE_CURRENT_LIST_DIR}/Windows2Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ButtonsSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/OpenedUrls.h
  LIBS Foundation Host Brindle Qt6::Widgets Qt6::Test)
set_target_properties(Windows2Tests PROPERTIES AUTOMOC ON)
# The pop-up window's pointer grab and outside clicks on a real X server.
brennow_add_gtest(Windows2X11Tests X11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/Windows2X11Test.cpp
  LIBS Foundation Qt6::Widgets Qt6::Test)
