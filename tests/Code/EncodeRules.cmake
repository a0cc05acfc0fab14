# Encode-parameter rules: rule expressions and conditions, the adjustment by
# the rule file and the stream-copy decision.
brennow_add_gtest(CodeEncodeRulesTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/EncodeRules.cpp
  LIBS BrennowCode Tessarine Pelliform Host)
