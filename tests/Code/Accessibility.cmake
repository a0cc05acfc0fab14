# What a screen reader finds over the AT-SPI bus: the whole program as a user
# starts it, on a private X server and a private session bus, walked and
# driven through accessibility actions alone (AccessibilityTest.py). Debian's
# own python3, for python3-pyatspi.
add_test(NAME Accessibility.ScreenReaderFindsEveryControl
  COMMAND ${CMAKE_SOURCE_DIR}/tests/support/x11-run.sh
          dbus-run-session -- /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/AccessibilityTest.py
          ${CMAKE_BINARY_DIR})
set_tests_properties(Accessibility.ScreenReaderFindsEveryControl PROPERTIES
  LABELS x11 TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")
