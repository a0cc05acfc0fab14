# Unpacking archives from outside: hostile archives refused without a trace,
# good ones unpacked whole and merged, the asynchronous form's reports.
# Under the sanitizers too: the archives are untrusted input and the
# asynchronous form crosses threads.
brennow_add_gtest(CodeZipUnpackerTests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZipUnpackerTest.cpp
  LIBS BrennowCode Host PkgConfig::LIBZIP
  LABELS sanitize threads)
