// Writes the fuzz seed corpus: with our own writer, property lists of every
// value type and of nesting at the depth limit, and keyed archives of
// containers, built-in codings and TestShape objects, each in XML and binary
// form; and a binary plist whose array refers 1,100 times to one 64 KiB data
// object, past the expansion limit (our writer does not share equal data).
//   plist_fuzz_seeds <folder>

#include "Host/KeyedArchiver.h"
#include "Host/PropertyList.h"

#include "PlistTestSupport.h"
#include "TestShape.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace Host;

namespace {

Dictionary everyType()
{
    Dictionary d = Dictionary::make();
    // Chosen for their width in a binary plist: 255 fits one byte, 65536 needs four and 2 to the
    // power 40 needs eight, while -1 brings in the sign.
    d.setValue(QStringLiteral("integers"), QVariantList{0, -1, 255, 65536, qint64(1) << 40});
    // Mixes a float with doubles; -1e300 is far outside a float's range and so needs the wider
    // form.
    d.setValue(QStringLiteral("reals"), QVariantList{0.5, QVariant::fromValue(0.25f), -1e300});
    d.setValue(QStringLiteral("flags"), QVariantList{true, false});
    // The length is given because the data start with a zero byte, at which a plain C string would
    // end and leave the array empty.
    d.setValue(QStringLiteral("data"), QByteArray("\x00\x01\xfe\xff", 4));
    d.setValue(QStringLiteral("date"), QDateTime(QDate(2020, 5, 17), QTime(12, 34, 56), Qt::UTC));
    // An empty text, one with characters that XML must escape, and one beyond ASCII whose last
    // character takes two UTF-16 units.
    d.setValue(QStringLiteral("strings"), QVariantList{QString(), QStringLiteral("plain <&> \"q\""),
                                                       QStringLiteral("Grüße 日本語 \U0001F600")});
    d.setValue(QStringLiteral("uid"), QVariant::fromValue(PlistUid{7}));
    d.setValue(QStringLiteral("nested"),
               QVariantMap{{QStringLiteral("a"), QVariantList{QVariantMap{}, QVariantList{}}}});
    return d;
}

// Wraps the number 1 in the given count of lists: depth 0 gives 1 itself, depth 2 gives a list in
// a list around it.
QVariant nested(int depth)
{
    QVariant v = 1;
    for (int i = 0; i < depth; ++i)
        v = QVariantList{v};
    return v;
}

// TestShape objects sharing a dictionary and referring to each other.
QVariant model()
{
    // Ends up in three places: the info of both shapes and the root array. The archive therefore
    // has several references to one object.
    Dictionary shared = Dictionary::make();
    shared.setValue(QStringLiteral("list"), QVariantList{QSizeF(16, 9), QPointF(1, 2), QRectF(0, 0, 720, 576),
                                                         QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)});
    auto first = std::make_shared<TestShape>();
    auto second = std::make_shared<TestShape>();
    first->count = -3;
    first->visible = true;
    first->alpha = 0.5f;
    // A third has no finite binary or decimal form, so its text in the XML seed needs many digits.
    first->scale = 1.0 / 3;
    first->big = qint64(1) << 50;
    first->frame = QRectF(10.5, -20, 720, 576);
    first->size = QSizeF(1920, 1080);
    first->origin = QPointF(0.25, 0.75);
    // Forty bytes are more than the marker byte of a binary plist can count, so the length is
    // stored as a separate integer.
    first->blob = QByteArray(40, 'x');
    first->name = QStringLiteral("first ✓");
    first->tag = QStringLiteral("tagged");
    first->info = shared;
    // The link goes one way only, so the two shapes do not keep each other alive.
    second->peer = first;
    second->info = shared;
    Array root = Array::make();
    root.append(fromObject(first));
    root.append(fromObject(second));
    root.append(QVariant::fromValue(shared));
    return QVariant::fromValue(root);
}

// Takes the writer's result as it is, so a failed conversion is printed with its path and no file
// is opened. A file that cannot be opened or is only partly written gives false without a message;
// an existing file is replaced.
bool write(const QString& path, const Result<QByteArray>& bytes)
{
    if (!bytes.ok()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(bytes.error().message));
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.value()) == bytes.value().size();
}

} // namespace

int main(int argc, char** argv)
{
    // Wrong usage exits with 2, a failure to create the folder or write a seed with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder))
        return 1;

    const struct
    {
        const char* name;
        QVariant value;
    } plists[] = {
        {"every-type", QVariant::fromValue(everyType())},
        {"nested-at-limit", nested(PropertyList::kMaxDepth)},
    };
    bool ok = true;
    for (const auto& p : plists) {
        for (const auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
            const bool binary = format == PropertyList::Format::Binary;
            const QString path = QStringLiteral("%1/%2.%3")
                                     .arg(folder, QLatin1String(p.name),
                                          binary ? QStringLiteral("bplist") : QStringLiteral("xml"));
            // write stands to the left of && so that it runs even after an earlier failure; the
            // remaining seeds are still made and ok stays false.
            ok = write(path, PropertyList::toData(p.value, format)) && ok;
        }
    }
    for (const auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        const QString suffix =
            format == PropertyList::Format::Binary ? QStringLiteral("bin") : QStringLiteral("xml");
        ok = write(folder + QStringLiteral("/model-archive.") + suffix,
                   KeyedArchiver::archivedData(model(), format)) &&
             ok;
        ok = write(folder + QStringLiteral("/nested-archive.") + suffix,
                   KeyedArchiver::archivedData(nested(PropertyList::kMaxDepth / 2), format)) &&
             ok;
    }
    // Expanded, the references stand for 1100 times 65,536 bytes, about 69 MiB, while the file
    // holds the data once.
    ok = write(folder + QStringLiteral("/shared-data.bplist"),
               PlistTestSupport::Hostile::sharedData(1100, 64 * 1024)) &&
         ok;
    return ok ? 0 : 1;
}
