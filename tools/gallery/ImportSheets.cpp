/*
 * Poses the import sheet in four moments of a load without loading a file. A state is reached
 * either by calling the loader callbacks with made-up values or by setting the labels and the
 * indicator directly; then queued events run and the same sheet is pictured at 1x and 2x.
 */
#include "ImportSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/MediaLoaderCtr.h"
#include "Foundation/MGProgressIndicator.h"

#include <QCoreApplication>
#include <QLabel>

namespace Gallery {

namespace {

QImage importSheet()
{
    QList<std::pair<QString, QImage>> rows;
    // Takes the state as a function so that a new sheet is made per call: labels hidden for one
    // state, such as the first, would otherwise stay hidden in the next.
    auto add = [&rows](const QString& caption, const std::function<void(MediaLoaderCtr&)>& state) {
        MediaLoaderCtr sheet;
        state(sheet);
        QCoreApplication::processEvents(); // the sheet takes the loader's notices queued
        rows.append({caption + QStringLiteral(" (1x)"), rendered(sheet, 1)});
        rows.append({caption + QStringLiteral(" (2x)"), rendered(sheet, 2)});
    };
    add(QStringLiteral("Loading, before the first file"), [](MediaLoaderCtr& sheet) {
        sheet.startTitle()->setText(QStringLiteral("Loading file..."));
        sheet.importTitle()->hide();
        sheet.mediaTitle()->hide();
    });
    add(QStringLiteral("Loading the second of five files"), [](MediaLoaderCtr& sheet) {
        sheet.mediaLoaderDidStartLoadFile(
            {{QStringLiteral("CurrentFileKey"), QStringLiteral("/home/ann/Movies/Summer holiday.mp4")},
             {QStringLiteral("LoadedFileCountKey"), 2},
             {QStringLiteral("AllLoadFiesCountKey"), 5}});
    });
    add(QStringLiteral("Analysing a disc"),
        [](MediaLoaderCtr& sheet) { sheet.mediaLoaderDidStartAnalysisDVD({}); });
    add(QStringLiteral("Repairing damaged VOB files, 40 % done"), [](MediaLoaderCtr& sheet) {
        sheet.startTitle()->setText(QStringLiteral("Repairing damaged VOB files..."));
        sheet.importTitle()->hide();
        sheet.mediaTitle()->hide();
        // Set by hand to match the 40 % of the caption; no repair is running.
        sheet.progressIndicator()->setDoubleValue(40);
    });
    return column(QStringLiteral("Import sheet"), rows);
}

} // namespace

QList<Sheet> importSheets()
{
    return {{QStringLiteral("importsheet"), importSheet}};
}

} // namespace Gallery
