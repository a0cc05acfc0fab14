# The shipped template set as the build writes it: the catalogue against the
# folders, both ratios of every template, and every picture and movie its
# files name, read back by QImage and ffprobe.
brennow_add_gtest(CodeTemplateSetTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TemplateSetTest.cpp
  LIBS Host Lumivane Qt6::Gui GUI)
target_compile_definitions(CodeTemplateSetTests PRIVATE BRENNOW_TEST_SHARE_DIR="${BRENNOW_SHARE_DIR}")
