# The slideshow exporter: its size table, its failures and cancels, and the
# movies it writes read back by ffprobe and ffmpeg (picture size, rate,
# length, the song's envelope, near-lossless pictures).
brennow_add_gtest(CodeSlideExportTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SlideExportTest.cpp
  LIBS BrennowCode Host
  GUI
  LABELS threads)

brennow_add_gtest(CodeSlideExportMovieTests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SlideExportMovieTest.cpp
  LIBS BrennowCode Host TestFixtures
  GUI
  LABELS e2e)
