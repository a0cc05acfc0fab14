#include "MenuDiscSupport.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

namespace MenuDisc {

ProjectJobResult runAuthorJob(const QJsonObject& job, const QString& folder)
{
    const QString jobFile = QDir(folder).filePath(QStringLiteral("JOB.json"));
    QFile file(jobFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(QJsonDocument(job).toJson());
    file.close();
    QProcess process;
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/author-job")),
                  {jobFile});
    if (!process.waitForFinished(600'000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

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
            const int count = int((table->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t));
            for (int i = 0; i < count; ++i) {
                const cell_adr_t& entry = table->cell_adr_table[i];
                if (entry.vob_id == vob && entry.cell_id == cell) {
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

QString cellFile(const DiscCell& cell, const QString& scratch)
{
    QFile vob(cell.vobFile);
    if (cell.vobFile.isEmpty() || !vob.open(QIODevice::ReadOnly) || !vob.seek(qint64(cell.firstSector) * 2048))
        return {};
    const QByteArray bytes = vob.read((qint64(cell.lastSector) - cell.firstSector + 1) * 2048);
    const QString part = QDir(scratch).filePath(
        QStringLiteral("cell-%1-%2.vob").arg(QFileInfo(cell.vobFile).baseName()).arg(cell.firstSector));
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return part;
}

} // namespace MenuDisc
