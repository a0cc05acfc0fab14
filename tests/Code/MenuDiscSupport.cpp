/*
 * Builds menu projects and test media, runs the authoring tool on a job, and reads single menu
 * cells back from the finished disc for comparison. On the reading side, menuCell turns a page
 * name into a VOB file and sector range, cellFile copies those sectors out, and firstLoopFrame and
 * soundSeconds decode that copy through FfmpegPictures. Failures travel as values: an empty
 * DiscCell gives an empty path, which in turn gives a null image or -1. slateProject works on the
 * shared default PJDocument, so it replaces the project that a test had there.
 */
#include "MenuDiscSupport.h"

#include "BrennowCode/MenuModelBuilder.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateManager.h"

#include "Trennic/DVDMenuInfo.h"

#include "support/FfmpegPictures.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

namespace MenuDisc {

// An exit code of -1 with no error text means that the job file could not be opened, or that the
// process did not start or did not end within ten minutes. One still running then is killed when
// the QProcess is destroyed.
ProjectJobResult runAuthorJob(const QJsonObject& job, const QString& folder)
{
    const QString jobFile = QDir(folder).filePath(QStringLiteral("JOB.json"));
    QFile file(jobFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(QJsonDocument(job).toJson());
    // Closed before the start, so that buffered text has reached the file when the other process
    // opens it.
    file.close();
    QProcess process;
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/author-job")),
                  {jobFile});
    if (!process.waitForFinished(600'000))
        return {};
    // A crash leaves no meaningful exit code, so it also counts as -1, but keeps its error text.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

// The name must match as a whole: "VTSM/vob2/cell1" looks for VOB id 2, cell id 1 in title set 1,
// and "VMGM/..." looks in the manager, which libdvdread opens as number 0. A malformed name, an
// unreadable disc, a missing table or an unlisted cell all give a DiscCell with an empty vobFile.
DiscCell menuCell(const QString& disc, const QString& page)
{
    static const QRegularExpression form(QStringLiteral("^(VMGM|VTSM)/vob(\\d+)/cell(\\d+)$"));
    const QRegularExpressionMatch match = form.match(page);
    if (!match.hasMatch())
        return {};
    const bool manager = match.captured(1) == QLatin1String("VMGM");
    const int vob = match.captured(2).toInt();
    const int cell = match.captured(3).toInt();
    DiscCell found;
    dvd_reader_t* dvd = DVDOpen(QFile::encodeName(disc).constData());
    if (!dvd)
        return {};
    if (ifo_handle_t* ifo = ifoOpen(dvd, manager ? 0 : 1)) {
        if (const c_adt_t* table = ifo->menu_c_adt) {
            // last_byte is an offset, so the table is one byte longer, header included. With an
            // 8-byte header and 12-byte entries, a last_byte of 31 gives (32 - 8) / 12 = 2 cells.
            const int count = int((table->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t));
            for (int i = 0; i < count; ++i) {
                const cell_adr_t& entry = table->cell_adr_table[i];
                if (entry.vob_id == vob && entry.cell_id == cell) {
                    // The entry's sectors count from the start of the menu VOB, so the file has to
                    // come from the same domain as the table.
                    found = {QDir(disc).filePath(
                                 QStringLiteral("VIDEO_TS/") +
                                 (manager ? QStringLiteral("VIDEO_TS.VOB") : QStringLiteral("VTS_01_0.VOB"))),
                             entry.start_sector, entry.last_sector};
                    break;
                }
            }
        }
        ifoClose(ifo);
    }
    DVDClose(dvd);
    return found;
}

// Both sector numbers are inclusive: sectors 10 to 12 are read from byte 20480, 3 * 2048 = 6144
// bytes long.
QString cellFile(const DiscCell& cell, const QString& scratch)
{
    QFile vob(cell.vobFile);
    // Widened to 64 bits before multiplying, as a 32-bit byte offset would wrap at 4 GB.
    if (cell.vobFile.isEmpty() || !vob.open(QIODevice::ReadOnly) || !vob.seek(qint64(cell.firstSector) * 2048))
        return {};
    const QByteArray bytes = vob.read((qint64(cell.lastSector) - cell.firstSector + 1) * 2048);
    // The VOB's base name keeps manager and title set cells with equal sectors apart, as in
    // "cell-VTS_01_0-512.vob".
    const QString part = QDir(scratch).filePath(
        QStringLiteral("cell-%1-%2.vob").arg(QFileInfo(cell.vobFile).baseName()).arg(cell.firstSector));
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    // The destructor of out flushes and closes the file before the caller can use the path.
    return part;
}

// The shapes are placed off centre and in proportion to the size, so a shifted, mirrored or
// cropped copy differs. At 640 x 360 the light block is 320 x 120 in the top left corner, and the
// ellipse spans x 288 to 544.
QImage pattern(const QSize& size, const QColor& base, const QString& label)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(base);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    painter.fillRect(QRectF(0, 0, w / 2, h / 3), base.lighter(160));
    painter.setBrush(base.darker(250));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(w * 0.45, h * 0.3, w * 0.4, h * 0.55));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(w * 0.1, h * 0.6, w * 0.25, h * 0.08));
    QFont font = painter.font();
    // The height must be at least 4, since Qt refuses a pixel size of 0.
    font.setPixelSize(int(h / 4));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, label);
    return image;
}

// A still picture as a video with silent sound, in H.264 at 25 frames a second.
bool encodeStill(const QString& picture, double seconds, const QString& video)
{
    // Both the looped picture and the silence are endless; -t stands after the inputs, so it
    // limits the output and ends both. Two seconds give 50 frames.
    return FfmpegPictures::run({QStringLiteral("-loop"),
                                QStringLiteral("1"),
                                QStringLiteral("-i"),
                                picture,
                                QStringLiteral("-f"),
                                QStringLiteral("lavfi"),
                                QStringLiteral("-i"),
                                QStringLiteral("anullsrc=r=48000:cl=stereo"),
                                QStringLiteral("-t"),
                                QString::number(seconds),
                                QStringLiteral("-r"),
                                QStringLiteral("25"),
                                QStringLiteral("-pix_fmt"),
                                QStringLiteral("yuv420p"),
                                QStringLiteral("-c:v"),
                                QStringLiteral("libx264"),
                                QStringLiteral("-c:a"),
                                QStringLiteral("aac"),
                                QStringLiteral("-threads"),
                                QStringLiteral("1"),
                                video});
}

// Three pictures one after the other (1.5 s, 3 s, 1.5 s): a portion from 2 s
// starts on the second, well away from a change.
bool encodeSequence(const QStringList& pictures, const QString& video)
{
    // Here -t stands before each -i and limits that input alone, so the changes fall at 1.5 s and
    // 4.5 s of 6 s. The list needs three pictures, all of one size, because concat joins only
    // equal frames.
    return FfmpegPictures::run({QStringLiteral("-loop"),
                                QStringLiteral("1"),
                                QStringLiteral("-t"),
                                QStringLiteral("1.5"),
                                QStringLiteral("-i"),
                                pictures[0],
                                QStringLiteral("-loop"),
                                QStringLiteral("1"),
                                QStringLiteral("-t"),
                                QStringLiteral("3"),
                                QStringLiteral("-i"),
                                pictures[1],
                                QStringLiteral("-loop"),
                                QStringLiteral("1"),
                                QStringLiteral("-t"),
                                QStringLiteral("1.5"),
                                QStringLiteral("-i"),
                                pictures[2],
                                QStringLiteral("-filter_complex"),
                                QStringLiteral("[0][1][2]concat=n=3:v=1:a=0,fps=25,format=yuv420p"),
                                QStringLiteral("-c:v"),
                                QStringLiteral("libx264"),
                                QStringLiteral("-threads"),
                                QStringLiteral("1"),
                                video});
}

// The cell's first picture, at the 16:9 display size of the editor's view.
QImage firstLoopFrame(const DiscCell& cell, const QString& scratch, QSize size)
{
    const QString part = cellFile(cell, scratch);
    if (part.isEmpty())
        return {};
    // RGB32 is also the format pattern() draws in, so the two can be compared pixel by pixel.
    return FfmpegPictures::frame(part, -1, QStringLiteral("scale=%1:%2").arg(size.width()).arg(size.height()))
        .convertToFormat(QImage::Format_RGB32);
}

// The length comes from the decoded samples, not from the stream's timestamps. A cell without an
// audio stream makes the mapping fail.
double soundSeconds(const DiscCell& cell, const QString& scratch)
{
    const QString part = cellFile(cell, scratch);
    const QString raw = QDir(scratch).filePath(QStringLiteral("sound-%1.raw").arg(cell.firstSector));
    if (part.isEmpty() || !FfmpegPictures::run({QStringLiteral("-i"), part, QStringLiteral("-map"),
                                                QStringLiteral("0:a:0"), QStringLiteral("-ac"), QStringLiteral("1"),
                                                QStringLiteral("-ar"), QStringLiteral("8000"), QStringLiteral("-f"),
                                                QStringLiteral("s16le"), raw}))
        return -1;
    // One channel of 16-bit samples at 8000 a second: 48000 bytes are 24000 samples, or 3 seconds.
    return double(QFileInfo(raw).size()) / 2 / 8000;
}

// A view-space rectangle (origin bottom left) as the picture's pixels.
QRect pictureRect(const QRectF& viewRect, QSize size)
{
    // In a 360 high picture, a rectangle at y 72 with height 36 starts 360 - 72 - 36 = 252 rows
    // from the top.
    const QRectF flipped(viewRect.x(), size.height() - viewRect.y() - viewRect.height(), viewRect.width(),
                         viewRect.height());
    // Fractional edges are rounded outwards, then cut to the picture; a rectangle wholly outside
    // it becomes empty.
    return flipped.toAlignedRect().intersected(QRect(QPoint(0, 0), size));
}

// The titles, the 16:9 menu info and the template ID are all set before menuTemplateChanged(),
// which builds the menu from them.
QList<Trennic::MenuPageRef> slateProject(const Host::Array& nodes, MenuModelBuilder& menuStep)
{
    PJDocument& document = PJDocument::defaultDocument();
    document.newOne();
    document.setMediaNodes(nodes);
    const Trennic::DVDMenuInfoRef start = Trennic::DVDMenuInfo::make();
    start->setRatioType(Trennic::DVDMenuInfo::Ratio16x9);
    menuStep.setDvdMenuInfo(start);
    menuStep.setTemplateID(QStringLiteral("Slate"));
    menuStep.menuTemplateChanged();
    QList<Trennic::MenuPageRef> pages;
    // Read back from the document rather than from start, as the document holds the result of the
    // step.
    const Trennic::DVDMenuInfoRef menu = document.dvdMenuInfo();
    if (!menu || menu->bNoMenu())
        return pages;
    if (menu->bMainPageValid())
        pages.append(menu->mainPage());
    for (int p = 0; p < menu->titlePages().count(); ++p)
        pages.append(menu->titlePages().objectAt<Trennic::MenuPage>(p));
    return pages;
}

QString slateEditorBackground()
{
    const Host::Dictionary slate = TemplateManager().getTemplateSettingWithTemplateID(QStringLiteral("Slate"));
    return TemplateManager::pathInTemplate(
        slate, TemplateManager::stringAt(slate, QStringLiteral("16:9.titlepage.editorbgimage")));
}

} // namespace MenuDisc
