#pragma once

// The look of a menu text: font, size, style, colour and underline. One type
// for the menu model (which stores it as a plain dictionary inside its keyed
// archive), the menu designer, the preview and the renderer.
//
// Fonts the model names may not exist here (templates name the fonts of
// another system). resolvedFont() is the one place that decides what is drawn
// instead: an installed family of that name, else DejaVu Sans.
//
// Sizes are points; the renderer draws at 72 dots per inch, so one point is
// one output pixel (textPaintDevice() and fontMetrics() use that resolution).
//
// A value type; copies are independent. Measuring and drawing text needs the
// process to run a QGuiApplication (Qt's font database lives there): without
// one, canRenderText() is false and font() still answers, unresolved. Qt's
// fonts may be used from any thread once the application exists.

#include "Host/Value.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>

namespace Lumivane {

class TextAttributes
{
public:
    // Keys of the plain dictionary (toDictionary / fromDictionary).
    static const QString kFontNameKey;        // string: the font or family name as given
    static const QString kFontSizeKey;        // double: points
    static const QString kBoldKey;            // bool
    static const QString kItalicKey;          // bool
    static const QString kForegroundColorKey; // string "#AARRGGBB"
    static const QString kUnderlineStyleKey;  // integer: 0 none, 1 single

    static constexpr double kDefaultFontSize = 12;
    // Larger sizes are drawn at this size, so hostile model data cannot ask
    // for pictures of unbounded size.
    static constexpr double kMaxFontSize = 1000;
    static const QString kFallbackFamily; // "DejaVu Sans"

    // Defaults: no font name (the fallback family), 12 points, plain, opaque
    // black, not underlined.
    TextAttributes() = default;
    TextAttributes(const QString& fontName, double pointSize, const QColor& color);

    // From a template's text description: `fontname`, `fontsize` (taken as an
    // integer) and `fontcolor` (0xRRGGBB).
    static TextAttributes fromTemplateText(const QString& fontName, double fontSize, qint64 fontColor);
    // 0xRRGGBB to an opaque colour (each component clamped to 255).
    static QColor colorFromRGBValue(qint64 value);

    QString fontName() const { return m_fontName; }
    void setFontName(const QString& name) { m_fontName = name; }
    double pointSize() const { return m_pointSize; }
    // Not finite or not above 0: the default size; above kMaxFontSize: that.
    void setPointSize(double points);
    bool isBold() const { return m_bold; }
    void setBold(bool bold) { m_bold = bold; }
    bool isItalic() const { return m_italic; }
    void setItalic(bool italic) { m_italic = italic; }
    QColor foregroundColor() const { return m_color; }
    void setForegroundColor(const QColor& color);
    int underlineStyle() const { return m_underlineStyle; }
    void setUnderlineStyle(int style) { m_underlineStyle = style; }

    // Plain values only (strings, numbers, booleans), so the keyed archive
    // stores them as they are. fromDictionary reads what it knows; missing or
    // unreadable values keep the defaults (model data is outside input).
    Host::Dictionary toDictionary() const;
    static TextAttributes fromDictionary(const Host::Dictionary& dictionary);

    bool operator==(const TextAttributes& other) const;

    // The installed family drawn for a font or family name, with the style
    // that a "Family-Style" font name carries ("NotoSans-Bold" is Noto Sans,
    // bold). An installed family matches case-insensitively; so does a font
    // name whose part before "-" matches a family with or without the blanks
    // between its words. Anything else is kFallbackFamily, plain, and not
    // installed.
    struct ResolvedFont
    {
        QString family;
        bool bold = false;
        bool italic = false;
        bool installed = false; // the name matched an installed family
    };
    static ResolvedFont resolvedFont(const QString& fontName);

    // The font to draw with: the resolved family at pointSize(), bold, italic
    // and underline as set here or implied by the font name.
    QFont font() const;
    // Metrics of font() at 72 dots per inch.
    QFontMetricsF fontMetrics() const;

    // Whether text can be measured and drawn in this process.
    static bool canRenderText();
    // A transparent Format_ARGB32_Premultiplied picture at 72 dots per inch,
    // for measuring and drawing text at one point per pixel.
    static QImage textPaintDevice(int width, int height);

private:
    QString m_fontName;
    double m_pointSize = kDefaultFontSize;
    bool m_bold = false;
    bool m_italic = false;
    QColor m_color = QColor(0, 0, 0);
    int m_underlineStyle = 0;
};

} // namespace Lumivane
