# The application shell: capacity bar and quality model, start guide, main
# window and menu (offscreen widgets), and the whole program as a user starts
# it (a private X server).
brennow_add_gtest(CodeShellTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ShellCapacityTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShellWindowTest.cpp
  LIBS BrennowCode Foundation Trennic Host Quillon Qt6::Test
  WIDGETS
  PRIVATE_OF BrennowCode)

brennow_add_gtest(CodeShellProcessTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShellProcessTest.cpp
  LIBS BrennowCode Host Qt6::Gui
  X11)
add_dependencies(CodeShellProcessTests Brennow)

# Where the main window's sheets open (a window manager-free X server keeps
# the positions asked for).
brennow_add_gtest(CodeShellSheetTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShellSheetTest.cpp
  LIBS BrennowCode Foundation Host Qt6::Test
  X11)

# Leaving the program: the save question, signals, the recovery copy. The
# driver is the program's own start-up with a scripted user.
add_executable(shell-quit-driver ${CMAKE_CURRENT_LIST_DIR}/ShellQuitDriver.cpp)
target_link_libraries(shell-quit-driver PRIVATE BrennowCode Qt6::Widgets)
set_target_properties(shell-quit-driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BRENNOW_TEST_BIN_DIR})
brennow_add_gtest(CodeShellQuitTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ShellQuitTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PackageTestSupport.cpp
  LIBS BrennowCode Trennic Pelliform Host TestFixtures
  WIDGETS
  X11)
add_dependencies(CodeShellQuitTests shell-quit-driver)

# The installed tree, its menu entry and icon.
add_test(NAME ShellInstall.InstalledTreeRunsFromItsPrefix
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/ShellInstallTest.sh ${CMAKE_BINARY_DIR})
set_tests_properties(ShellInstall.InstalledTreeRunsFromItsPrefix PROPERTIES LABELS e2e TIMEOUT 300)

# The shared helpers and the window and picture effects.
brennow_add_gtest(CodeShellUtilityTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShellUtilitiesTest.cpp
  LIBS BrennowCode Host
  WIDGETS)
set_target_properties(CodeShellUtilityTests PROPERTIES AUTOMOC ON)

# The single-instance hand-over, two starts in one process.
brennow_add_gtest(CodeSingleInstanceTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceTest.cpp
  LIBS BrennowStart Host Quillon Qt6::Network
  WIDGETS
  PRIVATE_OF BrennowStart)
