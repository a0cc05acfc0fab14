#pragma once

// The slice names of a hover button's four states (normal, hover, down,
// disabled) with an optional title, tool tip and title colour: a short-lived
// plain value. Made from a list of names or from one comma-separated text.
//
// "None" texts are null QStrings (QString::isNull()).

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

class UIStyle
{
public:
    static UIStyle styleWithSliceArray(const QStringList& sliceArray);
    // The names up to the first null one.
    template <class... Names> static UIStyle styleWithSliceNames(const QString& first, const Names&... rest)
    {
        QStringList names;
        for (const QString& name : {first, QString(rest)...}) {
            if (name.isNull())
                break;
            names.append(name);
        }
        return styleWithSliceArray(names);
    }

    // From a slice text: trimmed at both ends, split at every "," (empty
    // pieces stay); none for a null text. Draw mode 0.
    static std::optional<UIStyle> styleWithSlice(const QString& slice);
    static std::optional<UIStyle> styleWithSlice(const QString& slice, const QColor& textColor);
    static std::optional<UIStyle> styleWithSliceStringValue(const QString& slice, const QString& stringValue);
    static std::optional<UIStyle> styleWithSliceToolTip(const QString& slice, const QString& toolTip);
    static std::optional<UIStyle> styleWithSlice(const QString& slice, const QString& stringValue,
                                                 const QString& toolTip);

    // Element 1 trimmed (none for an empty list); the others their element
    // (2, 3, 4) trimmed when the list is long enough, else normalSlice().
    QString normalSlice() const;
    QString hoverSlice() const;
    QString downSlice() const;
    QString disableSlice() const;

    QString stringValue() const { return m_stringValue; } // none leaves the title alone
    void setStringValue(const QString& value) { m_stringValue = value; }
    QString toolTip() const { return m_toolTip; } // none leaves the tool tip alone
    void setToolTip(const QString& value) { m_toolTip = value; }
    QStringList sliceArray() const { return m_sliceArray; }
    void setSliceArray(const QStringList& value) { m_sliceArray = value; }
    std::optional<QColor> textColor() const { return m_textColor; } // none leaves it alone
    void setTextColor(const std::optional<QColor>& value) { m_textColor = value; }
    qint64 drawMode() const { return m_drawMode; } // 0 one slice, 1 three-part, 2 nine-part
    void setDrawMode(qint64 value) { m_drawMode = value; }

private:
    QString sliceAt(qsizetype index) const;

    QString m_stringValue;
    QString m_toolTip;
    QStringList m_sliceArray;
    std::optional<QColor> m_textColor;
    qint64 m_drawMode = 0;
};
