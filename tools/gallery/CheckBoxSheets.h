#pragma once

// Gallery sheets of the check box and radio button in every look and state,
// the link label and the clickable text field, and the message box's forms.

#include "Sheets.h"

namespace Gallery {

QList<Sheet> checkBoxSheets();

} // namespace Gallery
