// Writes the fuzz seed corpus with our own writer: property lists of every
// value type, nesting at the depth limit, a data object shared past the
// expansion limit, and keyed archives of containers, built-in codings and
// FuzzProbe objects, each in XML and binary form.
//   plist_fuzz_seeds <folder>

#include "Host/KeyedArchiver.h"
#include "Host/PropertyList.h"

#include "PlistFuzzProbe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdio>

using namespace Host;

namespace {

Dictionary everyType()
{
    Dictionary d = Dictionary::make();
    d.setValue(QStringLiteral("integers"), QVariantList{0, -1, 255, 65536, qint64(1) << 40});
    d.setValue(QStringLiteral("reals"), QVariantList{0.5, QVariant::fromValue(0.25f), -1e300});
    d.setValue(QStringLiteral("flags"), QVariantList{true, false});
    d.setValue(QStringLiteral("data"), QByteArray("\x00\x01\xfe\xff", 4));
    d.setValue(QStringLiteral("date"), QDateTime(QDate(2020, 5, 17), QTime(12, 34, 56), Qt::UTC));
    d.setValue(QStringLiteral("strings"), QVariantList{QString(), QStringLiteral("plain <&> \"q\""),
                                                       QStringLiteral("Grüße 日本語 \U0001F600")});
    d.setValue(QStringLiteral("uid"), QVariant::fromValue(PlistUid{7}));
    d.setValue(QStringLiteral("nested"),
               QVariantMap{{QStringLiteral("a"), QVariantList{QVariantMap{}, QVariantList{}}}});
    return d;
}

QVariant nested(int depth)
{
    QVariant v = 1;
    for (int i = 0; i < depth; ++i)
        v = QVariantList{v};
    return v;
}

// A tree of FuzzProbe objects sharing a dictionary and referring to each other.
QVariant model()
{
    Dictionary shared = Dictionary::make();
    shared.setValue(QStringLiteral("name"), QStringLiteral("shared"));
    auto first = std::make_shared<FuzzProbe>();
    auto second = std::make_shared<FuzzProbe>();
    first->flag = true;
    first->small = -3;
    first->big = qint64(1) << 50;
    first->alpha = 0.5f;
    first->scale = 1.0 / 3;
    first->bytes = QByteArray(40, 'x');
    first->frame = QRectF(10.5, -20, 720, 576);
    first->text = QStringLiteral("first ✓");
    first->info = shared;
    first->list = Array::make();
    first->list.append(QSizeF(16, 9));
    first->list.append(QPointF(1, 2));
    first->list.append(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    first->any = QVariantList{1, QStringLiteral("two"), 3.0};
    second->peer = first;
    second->info = shared;
    second->any = QVariant::fromValue(Dictionary::make());
    Array root = Array::make();
    root.append(fromObject(first));
    root.append(fromObject(second));
    root.append(QVariant::fromValue(shared));
    return QVariant::fromValue(root);
}

QByteArray bigEndian32(quint32 v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

// A binary plist whose array refers `count` times to one data object of
// `size` bytes (1,100 uses of 64 KiB expand past the limit). Our writer does
// not reliably share equal data, so this one is put together here.
QByteArray sharedData(quint32 count, quint32 size)
{
    QByteArray out("bplist00");
    const auto dataOffset = quint32(out.size());
    out += "\x4f\x12" + bigEndian32(size) + QByteArray(size, 'd');
    const auto arrayOffset = quint32(out.size());
    out += "\xaf\x12" + bigEndian32(count) + QByteArray(count, '\0'); // 1-byte references to object 0
    const auto table = quint64(out.size());
    out += bigEndian32(dataOffset) + bigEndian32(arrayOffset);
    QByteArray trailer(32, '\0');
    trailer[6] = 4;                                // offset size
    trailer[7] = 1;                                // reference size
    qToBigEndian<quint64>(2, trailer.data() + 8);  // objects
    qToBigEndian<quint64>(1, trailer.data() + 16); // top: the array
    qToBigEndian<quint64>(table, trailer.data() + 24);
    return out + trailer;
}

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
    ok = write(folder + QStringLiteral("/shared-data.bplist"), sharedData(1100, 64 * 1024)) && ok;
    return ok ? 0 : 1;
}
