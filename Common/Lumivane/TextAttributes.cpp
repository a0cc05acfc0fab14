/*
 * Turns a menu text's look into something Qt can measure and draw, and converts it to and from a
 * plain dictionary. Input from templates and dictionaries passes through the setters for size and
 * colour, so the stored values are already bounded when font() reads them. font() sends the stored
 * name through resolvedFont(), which consults a process-wide index of installed families, and then
 * adds the size and styles. Metrics and pictures share one resolution through textPaintDevice(),
 * which keeps measured and drawn text in step.
 */
#include "Lumivane/TextAttributes.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>

#include <atomic>
#include <memory>

#include <algorithm>
#include <cmath>

namespace Lumivane {

const QString TextAttributes::kFontNameKey = QStringLiteral("fontName");
const QString TextAttributes::kFontSizeKey = QStringLiteral("fontSize");
const QString TextAttributes::kBoldKey = QStringLiteral("bold");
const QString TextAttributes::kItalicKey = QStringLiteral("italic");
const QString TextAttributes::kForegroundColorKey = QStringLiteral("foregroundColor");
const QString TextAttributes::kUnderlineStyleKey = QStringLiteral("underlineStyle");
const QString TextAttributes::kFallbackFamily = QStringLiteral("DejaVu Sans");

namespace {

// 72 dots per inch in dots per metre, as QImage stores resolution.
constexpr int kDotsPerMeterAt72Dpi = 2835;

// Installed families by their name in lower case, and by that name without
// blanks ("notosans" for "Noto Sans"): font names are resolved on every text
// layout, so the index is built once and again only after the font database
// changed (a template's font registered).
struct FamilyIndex
{
    QHash<QString, QString> byName;
    QHash<QString, QString> byCompactName;
};

// Held for the whole of a rebuild, so threads that arrive meanwhile wait for the finished index
// instead of building their own.
QMutex familyIndexMutex;
std::shared_ptr<const FamilyIndex> familyIndexBuilt; // guarded by familyIndexMutex
std::atomic<bool> familyIndexIsStale{true};

// Callers get a shared handle to a const index: a later rebuild replaces familyIndexBuilt but
// leaves the index a caller is still reading intact. Needs a running QGuiApplication, which
// resolvedFont() checks before calling.
std::shared_ptr<const FamilyIndex> familyIndex()
{
    // A function-local static is initialised once even with several threads, so the signal is
    // connected a single time.
    static const bool watching = [] {
        // Emitted where the font is added; only a flag is set there.
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged,
                         [] { familyIndexIsStale.store(true); });
        return true;
    }();
    Q_UNUSED(watching);
    QMutexLocker lock(&familyIndexMutex);
    // The flag is cleared before the families are read, not after. A font added during the build
    // sets it again and the next call rebuilds; clearing it afterwards would lose that change.
    if (familyIndexIsStale.exchange(false) || !familyIndexBuilt) {
        auto built = std::make_shared<FamilyIndex>();
        const QStringList families = QFontDatabase::families();
        for (const QString& family : families) {
            const QString lower = family.toLower();
            built->byName.insert(lower, family);
            // Two families that differ only in blanks share this key, and the one listed later
            // wins.
            built->byCompactName.insert(QString(lower).remove(QLatin1Char(' ')), family);
        }
        familyIndexBuilt = std::move(built);
    }
    return familyIndexBuilt;
}

} // namespace

TextAttributes::TextAttributes(const QString& fontName, double pointSize, const QColor& color)
    : m_fontName(fontName)
{
    setPointSize(pointSize);
    setForegroundColor(color);
}

TextAttributes TextAttributes::fromTemplateText(const QString& fontName, double fontSize, qint64 fontColor)
{
    // Fractions are cut, not rounded: 14.9 becomes 14. A size such as 0.5 becomes 0, which
    // setPointSize() then turns into the default 12, as it does for NaN and infinity.
    const double wholePoints = std::isfinite(fontSize) ? std::trunc(fontSize) : 0;
    return TextAttributes(fontName, wholePoints, colorFromRGBValue(fontColor));
}

QColor TextAttributes::colorFromRGBValue(qint64 value)
{
    // Negative values become black. Only red can exceed a byte, since it takes everything above
    // the low 16 bits: 0x1FF8000 gives 511 for red, limited to 255, with green 128 and blue 0.
    const qint64 v = std::max<qint64>(value, 0);
    const int red = int(std::min<qint64>(v / 65536, 255));
    return QColor(red, int((v >> 8) & 0xFF), int(v & 0xFF));
}

void TextAttributes::setPointSize(double points)
{
    // The finite test comes first, so infinity gives the default size rather than kMaxFontSize.
    if (!std::isfinite(points) || points <= 0)
        m_pointSize = kDefaultFontSize;
    else
        m_pointSize = std::min(points, kMaxFontSize);
}

void TextAttributes::setForegroundColor(const QColor& color)
{
    // Converting to RGB gives every stored colour the same form, whatever colour model the caller
    // used. An invalid colour, such as one parsed from unreadable text, becomes opaque black.
    m_color = color.isValid() ? color.toRgb() : QColor(0, 0, 0);
}

Host::Dictionary TextAttributes::toDictionary() const
{
    Host::Dictionary dictionary = Host::Dictionary::make();
    dictionary.setValue(kFontNameKey, m_fontName);
    dictionary.setValue(kFontSizeKey, m_pointSize);
    dictionary.setValue(kBoldKey, m_bold);
    dictionary.setValue(kItalicKey, m_italic);
    // HexArgb keeps the alpha channel, which the default name() format would drop.
    dictionary.setValue(kForegroundColorKey, m_color.name(QColor::HexArgb));
    dictionary.setValue(kUnderlineStyleKey, qint64(m_underlineStyle));
    return dictionary;
}

TextAttributes TextAttributes::fromDictionary(const Host::Dictionary& dictionary)
{
    TextAttributes attributes;
    if (dictionary.isNull())
        return attributes;
    attributes.setFontName(dictionary.string(kFontNameKey));
    attributes.setPointSize(dictionary.doubleValue(kFontSizeKey, kDefaultFontSize));
    attributes.setBold(dictionary.boolValue(kBoldKey));
    attributes.setItalic(dictionary.boolValue(kItalicKey));
    const QColor color = QColor::fromString(dictionary.string(kForegroundColorKey));
    attributes.setForegroundColor(color);
    const qint64 underline = dictionary.integer(kUnderlineStyleKey);
    // Clamped while still 64 bits wide, so that narrowing to int cannot change the value: -1 reads
    // as 0 and 70000 as 65535.
    attributes.setUnderlineStyle(int(std::clamp<qint64>(underline, 0, 0xFFFF)));
    return attributes;
}

bool TextAttributes::operator==(const TextAttributes& other) const
{
    return m_fontName == other.m_fontName && m_pointSize == other.m_pointSize && m_bold == other.m_bold &&
           m_italic == other.m_italic && m_color.rgba64() == other.m_color.rgba64() &&
           m_underlineStyle == other.m_underlineStyle;
}

TextAttributes::ResolvedFont TextAttributes::resolvedFont(const QString& fontName)
{
    // The answer for every early return below: the fallback family, plain, marked as not
    // installed.
    ResolvedFont resolved{kFallbackFamily, false, false};
    const QString name = fontName.trimmed();
    if (name.isEmpty() || !canRenderText())
        return resolved;
    const std::shared_ptr<const FamilyIndex> indexHandle = familyIndex();
    const FamilyIndex& index = *indexHandle;
    const QString lower = name.toLower();
    // The whole name is tried before it is split, so a family with a dash in its own name is still
    // found. Such a match implies no style.
    if (const auto it = index.byName.constFind(lower); it != index.byName.constEnd()) {
        resolved.family = it.value();
        resolved.installed = true;
        return resolved;
    }
    // A font name: "Family-Style", the family written with or without blanks.
    const qsizetype dash = lower.indexOf(QLatin1Char('-'));
    // "NotoSans-BoldItalic" splits at its first dash into "notosans" and "bolditalic", which sets
    // both flags below. A name without a dash is looked up whole, with an empty style.
    QString familyPart = dash < 0 ? lower : lower.left(dash);
    familyPart.remove(QLatin1Char(' '));
    const QString stylePart = dash < 0 ? QString() : lower.mid(dash + 1);
    const auto it = index.byCompactName.constFind(familyPart);
    if (it == index.byCompactName.constEnd())
        return resolved;
    resolved.family = it.value();
    resolved.installed = true;
    // Substring tests, so compound styles count too: "semibold" is drawn bold.
    resolved.bold = stylePart.contains(QLatin1String("bold")) || stylePart.contains(QLatin1String("black")) ||
                    stylePart.contains(QLatin1String("heavy"));
    resolved.italic =
        stylePart.contains(QLatin1String("italic")) || stylePart.contains(QLatin1String("oblique"));
    return resolved;
}

QFont TextAttributes::font() const
{
    const ResolvedFont resolved = resolvedFont(m_fontName);
    QFont font(resolved.family);
    font.setPointSizeF(m_pointSize);
    // The name can add a style but m_bold cannot take it away: "NotoSans-Bold" stays bold with
    // m_bold false.
    font.setBold(m_bold || resolved.bold);
    font.setItalic(m_italic || resolved.italic);
    font.setUnderline(m_underlineStyle != 0);
    return font;
}

QFontMetricsF TextAttributes::fontMetrics() const
{
    // One pixel is enough, because only the picture's resolution matters here. Without a device Qt
    // would measure at the screen's resolution.
    const QImage device = textPaintDevice(1, 1);
    return QFontMetricsF(font(), &device);
}

bool TextAttributes::canRenderText()
{
    // The cast gives null both when no application exists and when it is a plain QCoreApplication.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QImage TextAttributes::textPaintDevice(int width, int height)
{
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    // QImage is null when the size is too large or memory runs out; callers have to expect that.
    if (image.isNull())
        return image;
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
    return image;
}

} // namespace Lumivane
