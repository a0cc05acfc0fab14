# Thumbnails, generated pictures, crops, reflections and resource pictures.
brennow_add_gtest(FoundationImagesTests GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImagesTest.cpp
  LIBS Foundation Host LABELS sanitize)
