# The disc-menu model builders against fixture templates and titles.
brennow_add_gtest(CodeMenuModelBuilderTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MenuModelBuilderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TemplateFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PackageTestSupport.cpp
  LIBS BrennowCode Lumivane Trennic Pelliform Host Quillon Qt6::Gui
  WIDGETS)
