/*
 * Turns a comma-separated list of slice names into a button style and answers the name for each
 * button state. The text factories all end in the three-string styleWithSlice, which gives no
 * style for a null slice. Names are read by position as normal, hover, down and disabled.
 */
#include "Foundation/UIStyle.h"

UIStyle UIStyle::styleWithSliceArray(const QStringList& sliceArray)
{
    UIStyle style;
    style.m_sliceArray = sliceArray;
    return style;
}

std::optional<UIStyle> UIStyle::styleWithSlice(const QString& slice)
{
    return styleWithSlice(slice, QString(), QString());
}

std::optional<UIStyle> UIStyle::styleWithSlice(const QString& slice, const QColor& textColor)
{
    std::optional<UIStyle> style = styleWithSlice(slice);
    if (style)
        style->m_textColor = textColor;
    return style;
}

std::optional<UIStyle> UIStyle::styleWithSliceStringValue(const QString& slice, const QString& stringValue)
{
    return styleWithSlice(slice, stringValue, QString());
}

std::optional<UIStyle> UIStyle::styleWithSliceToolTip(const QString& slice, const QString& toolTip)
{
    return styleWithSlice(slice, QString(), toolTip);
}

std::optional<UIStyle> UIStyle::styleWithSlice(const QString& slice, const QString& stringValue,
                                               const QString& toolTip)
{
    if (slice.isNull())
        return std::nullopt;
    // Empty parts are kept so that later names hold their positions: in "a,,c" the name c stays
    // the down slice.
    UIStyle style = styleWithSliceArray(slice.trimmed().split(QLatin1Char(','), Qt::KeepEmptyParts));
    style.m_stringValue = stringValue;
    style.m_toolTip = toolTip;
    return style;
}

QString UIStyle::sliceAt(qsizetype index) const
{
    // Only an absent position falls back to the normal slice. With "a,,c" the disabled slice is a,
    // but the hover slice stays empty.
    return index < m_sliceArray.size() ? m_sliceArray.at(index).trimmed() : normalSlice();
}

QString UIStyle::normalSlice() const
{
    return m_sliceArray.isEmpty() ? QString() : m_sliceArray.first().trimmed();
}

QString UIStyle::hoverSlice() const
{
    return sliceAt(1);
}

QString UIStyle::downSlice() const
{
    return sliceAt(2);
}

QString UIStyle::disableSlice() const
{
    return sliceAt(3);
}
