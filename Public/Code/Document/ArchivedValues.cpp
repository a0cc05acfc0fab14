/*
 * Carries pictures, fonts and colours through the keyed archiver by wrapping each in a small
 * archivable object. archivable() wraps a value and plain() unwraps it; the slide functions do the
 * same for each entry of a slide dictionary. On reading, the wrappers check what they decode and
 * report bad values to the unarchiver, returning null. The classes are registered during static
 * initialisation, so archives can be read without a setup call.
 */
#include "BrennowCode/ArchivedValues.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>

namespace ArchivedValues {

namespace {

// Class names and keys are part of the stored format; changing one makes existing archives
// unreadable or drops the value.
const QString kImageClass = QStringLiteral("NSImage");
const QString kFontClass = QStringLiteral("NSFont");
const QString kColorClass = QStringLiteral("NSColor");

const QString kPNGKey = QStringLiteral("NSPNGData");
const QString kNameKey = QStringLiteral("NSName");
const QString kSizeKey = QStringLiteral("NSSize");
const QString kRedKey = QStringLiteral("NSRed");
const QString kGreenKey = QStringLiteral("NSGreen");
const QString kBlueKey = QStringLiteral("NSBlue");
const QString kAlphaKey = QStringLiteral("NSAlpha");

// A stored picture may claim any size; decoding stops at this much memory.
constexpr int kImageAllocationLimitMB = 256;
constexpr double kMaxFontSize = 1000;

class ArchivedImage : public Host::Object
{
public:
    explicit ArchivedImage(QImage image) : m_image(std::move(image)) {}
    QString className() const override { return kImageClass; }
    void encodeWithCoder(Host::KeyedArchiver& coder) const override
    {
        QByteArray png;
        // A null picture is written as empty bytes, which initWithCoder() turns back into a null
        // picture instead of an error.
        if (!m_image.isNull()) {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            m_image.save(&buffer, "PNG");
        }
        coder.encodeBytes(png, kPNGKey);
    }
    static Host::ObjectRef initWithCoder(Host::KeyedUnarchiver& coder)
    {
        QByteArray png = coder.decodeBytesForKey(kPNGKey);
        if (coder.hasError())
            return nullptr;
        QImage image;
        // Only bytes that are there but cannot be decoded count as a failure.
        if (!png.isEmpty()) {
            QBuffer buffer(&png);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "PNG");
            // At 4 bytes a pixel, a picture of 10000 by 10000 needs about 381 MB and is refused.
            // The limit is a static setting of QImageReader, so it also applies to other readers
            // in the process.
            reader.setAllocationLimit(kImageAllocationLimitMB);
            image = reader.read();
            if (image.isNull()) {
                coder.failWithError(
                    QStringLiteral("NSImage: the picture cannot be decoded (%1)").arg(reader.errorString()));
                return nullptr;
            }
        }
        return std::make_shared<ArchivedImage>(std::move(image));
    }
    bool isEqualTo(const Host::Object& other) const override
    {
        // An object of another class gives a null cast and so compares unequal.
        const auto* image = dynamic_cast<const ArchivedImage*>(&other);
        return image && image->m_image == m_image;
    }
    QImage m_image;
};

class ArchivedFont : public Host::Object
{
public:
    explicit ArchivedFont(QFont font) : m_font(std::move(font)) {}
    QString className() const override { return kFontClass; }
    void encodeWithCoder(Host::KeyedArchiver& coder) const override
    {
        // Family and point size are all that is stored; weight, style and other attributes do not
        // come back.
        coder.encodeObject(m_font.family(), kNameKey);
        coder.encodeDouble(m_font.pointSizeF(), kSizeKey);
    }
    static Host::ObjectRef initWithCoder(Host::KeyedUnarchiver& coder)
    {
        const QString family = coder.decodeStringForKey(kNameKey);
        const double size = coder.decodeDoubleForKey(kSizeKey);
        if (coder.hasError())
            return nullptr;
        // The finite test is needed on its own: NaN compares false with both limits and would slip
        // through. A size of 1000 is still accepted, 0 is not.
        if (!std::isfinite(size) || size <= 0 || size > kMaxFontSize) {
            coder.failWithError(QStringLiteral("NSFont: the size is out of range"));
            return nullptr;
        }
        QFont font(family);
        font.setPointSizeF(size);
        return std::make_shared<ArchivedFont>(std::move(font));
    }
    bool isEqualTo(const Host::Object& other) const override
    {
        const auto* font = dynamic_cast<const ArchivedFont*>(&other);
        return font && font->m_font == m_font;
    }
    QFont m_font;
};

class ArchivedColor : public Host::Object
{
public:
    explicit ArchivedColor(QColor color) : m_color(color) {}
    QString className() const override { return kColorClass; }
    void encodeWithCoder(Host::KeyedArchiver& coder) const override
    {
        // Converted first, so a colour kept as HSV or CMYK is stored by its red, green and blue
        // parts and comes back as an RGB colour.
        const QColor rgb = m_color.toRgb();
        coder.encodeFloat(float(rgb.redF()), kRedKey);
        coder.encodeFloat(float(rgb.greenF()), kGreenKey);
        coder.encodeFloat(float(rgb.blueF()), kBlueKey);
        coder.encodeFloat(float(rgb.alphaF()), kAlphaKey);
    }
    static Host::ObjectRef initWithCoder(Host::KeyedUnarchiver& coder)
    {
        float components[4];
        // The order must match the arguments of fromRgbF() below, and alpha must stay at index 3
        // for the default in the loop.
        const QString* keys[4] = {&kRedKey, &kGreenKey, &kBlueKey, &kAlphaKey};
        for (int i = 0; i < 4; ++i) {
            // A missing alpha means opaque; missing colour components are 0.
            components[i] =
                (i == 3 && !coder.containsValueForKey(*keys[i])) ? 1.0f : coder.decodeFloatForKey(*keys[i]);
            // The loop carries on after a bad component; the error stays with the coder and is
            // picked up by the check after the loop.
            if (!std::isfinite(components[i]) || components[i] < 0 || components[i] > 1)
                coder.failWithError(QStringLiteral("NSColor: a component is out of range"));
        }
        if (coder.hasError())
            return nullptr;
        return std::make_shared<ArchivedColor>(
            QColor::fromRgbF(components[0], components[1], components[2], components[3]));
    }
    bool isEqualTo(const Host::Object& other) const override
    {
        const auto* color = dynamic_cast<const ArchivedColor*>(&other);
        return color && color->m_color == m_color;
    }
    QColor m_color;
};

// Its constructor runs before main(). Objects in one source file are initialised in the order they
// are defined, so this must stay below the class name constants that registerClasses() uses.
const struct Registrar
{
    Registrar() { registerClasses(); }
} registrar;

// Entries that archivableSlide() leaves out of the stored copy.
const QString kSlideCaches[] = {QStringLiteral("thumbnail"), QStringLiteral("Filter")};

} // namespace

// Ties each stored class name to the wrapper that rebuilds it; a name here must equal what
// className() returns.
void registerClasses()
{
    Host::KeyedUnarchiver::registerClass<ArchivedImage>(kImageClass);
    Host::KeyedUnarchiver::registerClass<ArchivedFont>(kFontClass);
    Host::KeyedUnarchiver::registerClass<ArchivedColor>(kColorClass);
}

QVariant archivable(const QVariant& value)
{
    // Only the value itself is looked at: a picture inside a list or a nested dictionary is not
    // wrapped.
    switch (value.typeId()) {
    case QMetaType::QImage:
        return Host::fromObject(std::make_shared<ArchivedImage>(value.value<QImage>()));
    case QMetaType::QFont:
        return Host::fromObject(std::make_shared<ArchivedFont>(value.value<QFont>()));
    case QMetaType::QColor:
        return Host::fromObject(std::make_shared<ArchivedColor>(value.value<QColor>()));
    default:
        return value;
    }
}

QVariant plain(const QVariant& value)
{
    // A value that holds no such object fails all three casts and is returned unchanged, so
    // calling this on plain data does no harm.
    const Host::ObjectRef object = Host::toObject<Host::Object>(value);
    if (const auto image = std::dynamic_pointer_cast<ArchivedImage>(object))
        return image->m_image;
    if (const auto font = std::dynamic_pointer_cast<ArchivedFont>(object))
        return font->m_font;
    if (const auto color = std::dynamic_pointer_cast<ArchivedColor>(object))
        return color->m_color;
    return value;
}

Host::Dictionary archivableSlide(const Host::Dictionary& slide)
{
    // Null stays null instead of becoming an empty dictionary.
    if (slide.isNull())
        return {};
    // The work is done on a new dictionary, so the caller's slide keeps its unwrapped values and
    // its cache entries.
    Host::Dictionary copy = Host::Dictionary::make();
    slide.forEach([&](const QString& key, const QVariant& value) { copy.setValue(key, archivable(value)); });
    for (const QString& cache : kSlideCaches)
        copy.remove(cache);
    return copy;
}

Host::Dictionary plainSlide(const Host::Dictionary& slide)
{
    if (slide.isNull())
        return {};
    Host::Dictionary copy = Host::Dictionary::make();
    // Reverses the wrapping only; the cache entries dropped on storing are not rebuilt here.
    slide.forEach([&](const QString& key, const QVariant& value) { copy.setValue(key, plain(value)); });
    return copy;
}

} // namespace ArchivedValues
