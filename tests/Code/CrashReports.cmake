# Crash reports: a child that dies of a fatal signal leaves a private report
# naming the failing function; the next start sends reports to a loopback
# HTTPS database only with an address and the user's consent, and keeps the
# newest ten otherwise.
add_executable(crash-report-driver ${CMAKE_CURRENT_LIST_DIR}/CrashReportDriver.cpp)
target_link_libraries(crash-report-driver PRIVATE BrennowStart Qt6::Core)
# -rdynamic: backtrace_symbols_fd names only exported functions.
set_target_properties(crash-report-driver PROPERTIES
  ENABLE_EXPORTS ON
  RUNTIME_OUTPUT_DIRECTORY ${BRENNOW_TEST_BIN_DIR})
target_compile_options(crash-report-driver PRIVATE -O0 -fno-omit-frame-pointer)
add_dependencies(crash-report-driver BrennowResources)

brennow_add_gtest(CodeCrashReportTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/LoopbackHttps.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CrashReportTest.cpp
  LIBS BrennowCode Host Quillon Qt6::Network)
add_dependencies(CodeCrashReportTests crash-report-driver)
