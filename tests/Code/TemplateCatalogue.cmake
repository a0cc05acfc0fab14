# The template catalogue: mirroring, catalogue order, legacy conversion,
# dropping, style lists; malformed and escaping catalogue files run under
# AddressSanitizer.
brennow_add_gtest(CodeTemplateCatalogueTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TemplateCatalogueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TemplateFixtures.cpp
  LIBS BrennowCode Lumivane Host Quillon Qt6::Gui
  GUI
  LABELS sanitize)
