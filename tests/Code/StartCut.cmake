# The cut between the start library and the application library: no class
# on both sides, and the burners' mount paths on the application's side
# (the toolkit links no disc-recording library). What the executable maps
# before the guide's first paint is checked with the whole program
# (ShellProcessTest).
add_test(NAME StartCut.NoClassHasMembersInBothLibraries
  COMMAND /bin/sh ${CMAKE_CURRENT_LIST_DIR}/LibraryCutTest.sh ${CMAKE_BINARY_DIR}/lib ${CMAKE_SOURCE_DIR})
set_tests_properties(StartCut.NoClassHasMembersInBothLibraries PROPERTIES TIMEOUT 60)

brennow_add_gtest(CodeDiscPathsTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DiscPathsTest.cpp
  LIBS BrennowCode Volumes Host
  PRIVATE_OF BrennowCode)
