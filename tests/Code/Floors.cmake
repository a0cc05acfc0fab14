# The shape of the application's code, read from its sources: includes run
# down the floors of Public/Code/floors.txt, every source file is in its
# library's list, and no event loop runs under
# Public/ but a modal dialog's exec() (EventLoopsTest.sh).
add_test(NAME Floors.IncludesRunDownAndNoNestedLoop
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/FloorsTest.py ${CMAKE_SOURCE_DIR})
set_tests_properties(Floors.IncludesRunDownAndNoNestedLoop PROPERTIES TIMEOUT 30)
