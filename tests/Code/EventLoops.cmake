# No event loop under Public/ but a modal dialog's exec().
add_test(NAME EventLoops.NoNestedLoopInTheApplication
  COMMAND /bin/sh ${CMAKE_CURRENT_LIST_DIR}/EventLoopsTest.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(EventLoops.NoNestedLoopInTheApplication PROPERTIES TIMEOUT 30)
