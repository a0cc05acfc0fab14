# The template news window: its modal run, Learn More, when it is due.
brennow_add_gtest(CodePremiumTemplateWndTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PremiumTemplateWndTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TemplateFixtures.cpp
  LIBS BrennowCode Lumivane Foundation Host Quillon Qt6::Widgets
  WIDGETS)
