#include "BrennowCode/ToolFunction.h"

#include "Foundation/CommonFunUI.h"

bool ToolFunction::openWebLink(const QString& url)
{
    // Addresses come from servers too: one opener decides which schemes run.
    return CommonFunUI::openURL(url.trimmed());
}
