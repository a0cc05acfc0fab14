#include "Foundation/CommonFunUI.h"

std::optional<NSAttributedString> CommonFunUI::makeupString(const QString& text,
                                                            const TextAttributes& attributes)
{
    if (text.isEmpty())
        return std::nullopt;
    return NSAttributedString(text, attributes);
}

NSAttributedString CommonFunUI::attributedString(const QString& text, const std::optional<QFont>& font,
                                                 const std::optional<QColor>& color, Qt::Alignment alignment,
                                                 bool underline)
{
    if (text.isEmpty())
        return {};
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    attributes.alignment = alignment & Qt::AlignHorizontal_Mask;
    attributes.underline = underline;
    return NSAttributedString(text, attributes);
}
