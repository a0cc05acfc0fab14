# Encode-parameter rules: rule expressions and conditions, the adjustment by
# the rule file and the stream-copy decision. Rule texts are outside input,
# so the tests run under AddressSanitizer too.
brennow_add_gtest(CodeEncodeRulesTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/EncodeRules.cpp
  LIBS BrennowCode Tessarine Pelliform Host LABELS sanitize)
# The shipped rules on a probed file, converted and read back by ffprobe.
brennow_add_gtest(CodeEncodeRulesConversionTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/EncodeRulesConversion.cpp
  LIBS BrennowCode Tessarine Pelliform Host Quillon TestFixtures TestMediaItems TIMEOUT 300 LABELS e2e)
