# The Burn page: targets and burners, the checks of a Burn, saved choices,
# the menu-less model, the inhibit and the settings handed to the job
# (offscreen widgets, stdio: pseudo-drives).
brennow_add_gtest(CodeBurnPageTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BurnPageTest.cpp
  LIBS BrennowCode Foundation Trennic DiscRecording Host Qt6::Test
  WIDGETS)
