/*
 * Draws the auto-load panel and the commercial-DVD notice as one column of captioned pictures. A
 * row's picture comes from a controller built for that row and gone once it is rendered, so a
 * state set for one row can't show in the next. driveSheets() passes the drawing function rather
 * than its result, so asking for the list builds no window.
 */
#include "DriveSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/AutoLoadDVDCtr.h"
#include "BrennowCode/ComDVDWarningWndCtrl.h"

#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"

#include <QDialog>

#include <functional>

namespace Gallery {

namespace {

struct Sample
{
    QString caption;
    std::function<QImage(int scale)> draw;
};

// An empty tweak leaves the panel as constructed; it has to be tested because calling an empty
// std::function throws.
QImage panel(int scale, const std::function<void(AutoLoadDVDCtr&)>& tweak)
{
    AutoLoadDVDCtr ctr(nullptr);
    if (tweak)
        tweak(ctr);
    return rendered(*ctr.window(), scale);
}

QImage notice(int scale, bool ticked)
{
    ComDVDWarningWndCtrl ctr;
    if (ticked)
        ctr.chkbDontShow()->setState(1);
    return rendered(*ctr.window(), scale);
}

QImage drivePanelsSheet()
{
    const QList<Sample> samples = {
        {QStringLiteral("auto-load panel"), [](int scale) { return panel(scale, {}); }},
        {QStringLiteral("auto-load panel, disc copy chosen (content box hidden)"),
         [](int scale) {
             // Takes the second entry of the load types, so the matrix must hold at least two.
             return panel(scale, [](AutoLoadDVDCtr& c) { c.changeLoadToModule(c.loadTypeMatrix().at(1)); });
         }},
        {QStringLiteral("commercial-DVD notice"), [](int scale) { return notice(scale, false); }},
        {QStringLiteral("commercial-DVD notice, \"Don't show again\" ticked"),
         [](int scale) { return notice(scale, true); }},
    };
    QList<std::pair<QString, QImage>> rows;
    for (const Sample& sample : samples)
        for (int scale : {1, 2})
            rows.append({QStringLiteral("%1 (%2x)").arg(sample.caption).arg(scale), sample.draw(scale)});
    return column(QStringLiteral("Disc windows"), rows);
}

} // namespace

QList<Sheet> driveSheets()
{
    return {{QStringLiteral("drivepanels"), drivePanelsSheet}};
}

} // namespace Gallery
