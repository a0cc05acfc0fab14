#pragma once

// GUI thread.

class QWidget;

namespace NSTextFieldFont {

// Gives the field (a QLineEdit, a QLabel or any widget) the system font at
// the point size. Nothing for a null field.
void systemFontOfSize(QWidget* field, double size);

} // namespace NSTextFieldFont
