# Power-save inhibit, shut-down, file-manager reveal and web links, against
# stand-in services on private D-Bus daemons (their replies come from a thread
# of their own, since the code under test blocks on its calls).
brennow_add_gtest(FoundationDesktopTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StandInBus.cpp
  LIBS Foundation Host Quillon Qt6::DBus Qt6::Gui GUI LABELS threads PRIVATE_OF Foundation)
set_target_properties(FoundationDesktopTests PROPERTIES AUTOMOC ON)
