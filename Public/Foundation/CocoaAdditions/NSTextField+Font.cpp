/*
 * Gives a widget the system's general font at a point size; a null widget or a size that is not
 * above zero, NaN included, changes nothing.
 */
#include "Foundation/NSTextField+Font.h"

#include <QFontDatabase>
#include <QWidget>

namespace NSTextFieldFont {

void systemFontOfSize(QWidget* field, double size)
{
    if (!field || !(size > 0))
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(size);
    field->setFont(font);
}

} // namespace NSTextFieldFont
