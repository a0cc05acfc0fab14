# The skinned scrollers: stretch and arrow rules, their drawing, and their
# use in a scroll area (knob drags, the wheel, ending a drag).
brennow_add_gtest(ScrollersTests WIDGETS SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ScrollersTest.cpp
  LIBS Foundation Brindle Host Qt6::Widgets Qt6::Test)
