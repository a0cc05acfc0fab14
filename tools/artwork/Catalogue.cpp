/*
 * Reads the artwork list from CSV into entries and supplies the fixed image names and the
 * double-size file naming that go with it. Reading is all or nothing: the header must match
 * exactly, each row is split, its numbers are checked, and the first bad row discards everything
 * read so far. The caller must pass a valid error pointer, which is written only on failure.
 */
#include "Catalogue.h"

#include <QFile>

namespace Artwork {

QStringList sliceImageNames()
{
    return {"MainSlice", "Slice1",  "Slice2",   "Project",     "burning",    "brennow",
            "Premium",   "CDBurn",  "DataBurn", "ProjectIcon", "GuideSlice", "DataBurner"};
}

QString emptyImageName() { return QStringLiteral("mainform"); }

QString sourceCataloguePath()
{
    return QStringLiteral(BRENNOW_ARTWORK_CATALOGUE);
}

QString twiceName(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return fileName + QLatin1String("@2x");
    return fileName.left(dot) + QLatin1String("@2x") + fileName.mid(dot);
}

namespace {

// One CSV record: fields split at commas outside double quotes; "" inside a
// quoted field is one quote.
QStringList splitRecord(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Looking one character ahead tells a doubled quote from the closing one: "a
                // ""b"", c",d gives the fields a "b", c and d.
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here; "a," therefore gives two fields, the
    // second empty.
    fields << field;
    return fields;
}

} // namespace

QList<Entry> readCatalogue(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return {};
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    static const QStringList header = {"image", "name",   "role",  "width", "height", "left",
                                       "top",   "right",  "bottom", "state", "glyph",  "note"};
    // Rows are read by position, so a renamed or moved column has to be refused here.
    if (lines.isEmpty() || splitRecord(lines.first().trimmed()) != header) {
        *error = QStringLiteral("%1: unexpected header").arg(path);
        return {};
    }
    QList<Entry> entries;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QStringList f = splitRecord(lines.at(n).trimmed());
        // A wrong field count keeps the loop from running and ends the check below early, so
        // f.at() never goes out of range.
        bool ok = f.size() == header.size();
        int numbers[6] = {};
        for (int k = 0; ok && k < 6; ++k) {
            numbers[k] = f.at(3 + k).toInt(&ok);
            ok = ok && numbers[k] >= 0 && numbers[k] <= 4096;
        }
        // The loop lets 0 through because caps may be 0; width and height, the first two numbers,
        // may not.
        if (!ok || f.at(0).isEmpty() || f.at(1).isEmpty() || numbers[0] == 0 || numbers[1] == 0) {
            *error = QStringLiteral("%1:%2: malformed row").arg(path).arg(n + 1);
            return {};
        }
        // The values follow the order of Entry's members, so a change there has to be made here
        // too.
        entries.append({f.at(0), f.at(1), f.at(2), numbers[0], numbers[1], numbers[2], numbers[3],
                        numbers[4], numbers[5], f.at(9), f.at(10), f.at(11)});
    }
    return entries;
}

} // namespace Artwork
