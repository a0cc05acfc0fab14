/*
 * Converts covers, slides and title kinds between their form in memory and the form stored in an
 * archive, with ArchivedValues doing the wrapping of single values. The decoders treat the archive
 * as outside input: on a wrong value they fail the whole read through the coder and return an
 * empty or zero result. checkedVideoDict() is milder and only drops the entries it cannot use.
 */
#include "PackageCoding.h"

#include "BrennowCode/ArchivedValues.h"

#include <cmath>

namespace PackageCoding {

void encodeCover(Host::KeyedArchiver& coder, const QImage& cover, const QString& key)
{
    // A null cover is stored as an invalid value, which decodeCover() turns back into a null image
    // without an error.
    coder.encodeObject(cover.isNull() ? QVariant() : ArchivedValues::archivable(cover), key);
}

QImage decodeCover(Host::KeyedUnarchiver& coder, const QString& key)
{
    const QVariant value = coder.decodeObjectForKey(key);
    if (!value.isValid())
        return {};
    const QVariant cover = ArchivedValues::plain(value);
    if (cover.typeId() != QMetaType::QImage) {
        coder.failWithError(QStringLiteral("%1 is not a picture").arg(key));
        return {};
    }
    return cover.value<QImage>();
}

void encodeSlides(Host::KeyedArchiver& coder, const Host::Array& slides, const QString& key)
{
    // Null is stored as such, so that it does not come back as an empty list.
    if (slides.isNull()) {
        coder.encodeObject(QVariant(), key);
        return;
    }
    Host::Array stored = Host::Array::make();
    for (int i = 0; i < slides.count(); ++i) {
        const Host::Dictionary slide = slides.dictionaryAt(i);
        // Anything but a slide has no place in the list; storing it would
        // only make the package unreadable.
        if (!slide.isNull())
            stored.append(QVariant::fromValue(ArchivedValues::archivableSlide(slide)));
    }
    coder.encodeObject(QVariant::fromValue(stored), key);
}

Host::Array decodeSlides(Host::KeyedUnarchiver& coder, const QString& key)
{
    const Host::Array stored = coder.decodeArrayForKey(key);
    if (stored.isNull())
        return {};
    Host::Array slides = Host::Array::make();
    for (int i = 0; i < stored.count(); ++i) {
        const Host::Dictionary slide = stored.dictionaryAt(i);
        // Stricter than encodeSlides(), which skips such entries: here a single one discards the
        // whole list.
        if (slide.isNull()) {
            coder.failWithError(QStringLiteral("%1 holds an entry that is not a slide").arg(key));
            return {};
        }
        slides.append(QVariant::fromValue(ArchivedValues::plainSlide(slide)));
    }
    return slides;
}

qint32 decodeKind(Host::KeyedUnarchiver& coder, const QString& key)
{
    const qint32 kind = coder.decodeInt32ForKey(key);
    // 0, 1 and 2 pass; -1 or 3 fails the read, and the 0 returned is only a filler.
    if (kind < 0 || kind > 2) {
        coder.failWithError(QStringLiteral("%1 is not a title kind").arg(key));
        return 0;
    }
    return kind;
}

namespace {

bool isFiniteNumber(const QVariant& value)
{
    // isfinite() also turns away NaN and the infinities, which count as numbers by type.
    return Host::isNumber(value) && std::isfinite(value.toDouble());
}

bool isValidTrimList(const Host::Array& trims)
{
    for (int i = 0; i < trims.count(); ++i) {
        const Host::Dictionary trim = trims.dictionaryAt(i);
        if (trim.isNull() || !isFiniteNumber(trim.value(QStringLiteral("trimLeft"))) ||
            !isFiniteNumber(trim.value(QStringLiteral("trimRight"))))
            return false;
    }
    return true;
}

} // namespace

Host::Dictionary checkedVideoDict(Host::Dictionary dict)
{
    if (dict.isNull())
        return dict;
    const QString trimKey = QStringLiteral("trimArry");
    // A list is kept or dropped whole: one bad trim among three removes all three. An empty list
    // passes, and a missing key is left missing.
    if (dict.contains(trimKey) && (dict.array(trimKey).isNull() || !isValidTrimList(dict.array(trimKey))))
        dict.remove(trimKey);
    const QString pathKey = QStringLiteral("path");
    if (dict.contains(pathKey) && dict.value(pathKey).typeId() != QMetaType::QString)
        dict.remove(pathKey);
    return dict;
}

} // namespace PackageCoding
