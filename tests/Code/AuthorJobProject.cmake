# author-job authoring a saved project (runs <build>/bin/author-job).
if(TARGET author-job)
  brennow_add_gtest(CodeAuthorJobProjectE2ETests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AuthorJobProjectTest.cpp
    LIBS BrennowCode Pelliform Host TestFixtures TestMediaItems BrennowTestSupport
    GUI TIMEOUT 900 LABELS e2e)
  add_dependencies(CodeAuthorJobProjectE2ETests author-job)
endif()
