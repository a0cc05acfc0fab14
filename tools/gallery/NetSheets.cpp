/*
 * Shows the message box for three results of an update check that are filled in by hand instead of
 * asking a server. The six pictures in the column each come from a box of their own.
 */
#include "NetSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/QVComponentManager.h"
#include "BrennowCode/Updater.h"

#include "Foundation/MGMessageBox.h"

#include <memory>

namespace Gallery {

namespace {

QImage updateMessageSheet()
{
    UpdateCheck newer;
    // Only this result carries a version and a page; the other two are told apart by their outcome
    // alone.
    newer.outcome = UpdateCheck::Outcome::Newer;
    newer.version = QStringLiteral("0.2.0");
    newer.page = QUrl(QStringLiteral("https://brennow.example/releases/0.2.0"));
    UpdateCheck same;
    same.outcome = UpdateCheck::Outcome::UpToDate;
    UpdateCheck failed;
    failed.outcome = UpdateCheck::Outcome::Failed;
    const QList<std::pair<QString, UpdateCheck>> samples = {
        {QStringLiteral("newer version, with its page"), newer},
        {QStringLiteral("up to date"), same},
        {QStringLiteral("check failed"), failed},
    };
    QList<std::pair<QString, QImage>> rows;
    for (const auto& [caption, result] : samples)
        for (int scale : {1, 2}) {
            // makeUpdateMessage() hands over a raw pointer; the box is deleted once its picture is
            // in the list.
            std::unique_ptr<MGMessageBox> box(makeUpdateMessage(result));
            rows.append({QStringLiteral("%1 (%2x)").arg(caption).arg(scale), rendered(*box, scale)});
        }
    return column(QStringLiteral("Update message"), rows);
}

} // namespace

QList<Sheet> netSheets()
{
    return {{QStringLiteral("updatemessage"), updateMessageSheet}};
}

} // namespace Gallery
