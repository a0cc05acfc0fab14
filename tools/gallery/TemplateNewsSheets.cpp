/*
 * Renders the template news window with and without a page link, each at both scales, and stacks
 * the four pictures into one captioned sheet.
 */
#include "TemplateNewsSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/PremiumTemplateWndCtrl.h"

#include <QDialog>

namespace Gallery {

namespace {

QImage newsWindow(int scale, const QString& link)
{
    // A new controller for each picture keeps a link from carrying over to the next sample; the
    // returned image outlives it.
    PremiumTemplateWndCtrl ctrl;
    ctrl.setMoreLink(link);
    return rendered(*ctrl.window(), scale);
}

QImage templateNewsSheet()
{
    const QString page = QStringLiteral("https://example.org/templates");
    const struct
    {
        QString caption;
        QString link;
    } samples[] = {
        {QStringLiteral("template news, as shipped (no page: no Learn More)"), QString()},
        {QStringLiteral("template news with a page"), page},
    };
    QList<std::pair<QString, QImage>> rows;
    for (const auto& sample : samples)
        for (int scale : {1, 2})
            rows.append(
                {QStringLiteral("%1 (%2x)").arg(sample.caption).arg(scale), newsWindow(scale, sample.link)});
    return column(QStringLiteral("Template news window"), rows);
}

} // namespace

QList<Sheet> templateNewsSheets()
{
    return {{QStringLiteral("templatenews"), templateNewsSheet}};
}

} // namespace Gallery
