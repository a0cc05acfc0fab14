/*
 * Turns the pages and settings of a disc into the XML and pictures that spumux and dvdauthor read.
 * planDisc() comes first: it numbers the titles and works out a command for each menu element.
 * dvdauthorXml() then joins that plan with file names, matching titles, menus and files by their
 * index alone. spumuxXml() and drawButtonPicture() work from a page's areas, and the names b1, b2,
 * ... tie those areas to the commands. Elements, areas and commands must therefore stay in one
 * order. No state is kept between calls.
 */
#include "DiscDescription.h"

#include "ButtonAreas.h"
#include "LanguageCodes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Joriant {

namespace {

// Escapes the angle brackets, ampersands and double quotes, but not single quotes, so the
// attributes written here must use double quotes.
QString attribute(const QString& text)
{
    return text.toHtmlEscaped();
}

QString videoElement(const DiscSettings& settings)
{
    const bool wide = settings.discAspect == 3;
    return QStringLiteral("<video format=\"%1\" aspect=\"%2\"%3/>")
        .arg(settings.tvStandard == 1 ? QStringLiteral("ntsc") : QStringLiteral("pal"),
             wide ? QStringLiteral("16:9") : QStringLiteral("4:3"),
             wide ? QStringLiteral(" widescreen=\"nopanscan\"") : QString());
}

// The titleset's one audio stream, with the language of the first title that
// names one; empty when none does.
QString titleAudioElement(const DiscPlan& plan, const DiscSettings& settings)
{
    for (const QString& path : plan.titlePaths) {
        // A title without an entry looks up as an empty string, and an empty code moves the search
        // on to the next title.
        const QString code = dvdLanguageCode(settings.titleAudioLanguages.value(path));
        if (!code.isEmpty())
            return QStringLiteral("<audio lang=\"%1\"/>").arg(code);
    }
    return {};
}

// Page q is VMGM menu 1 when q is 0, else titleset menu q.
QString jumpToPage(int from, int to)
{
    // Inside the VMGM the menu number is enough; from a titleset the command has to name the vmgm.
    if (to == 0)
        return from == 0 ? QStringLiteral("jump menu 1;") : QStringLiteral("jump vmgm menu 1;");
    // From page 0 the one page offered is page 1, the titleset's root menu. Any other target gives
    // an empty command, which planDisc() never asks for, since its page buttons move by one page
    // at most.
    if (from == 0)
        return to == 1 ? QStringLiteral("jump titleset 1 menu;") : QString();
    return QStringLiteral("jump menu %1;").arg(to);
}

} // namespace

// Filters, sorts, then thins the list: 5, -1, 0, 5.0004, 10 becomes 0, 5, 10.
QList<double> chapterStarts(const QList<double>& seconds)
{
    constexpr double kMinGap = 0.001;
    QList<double> sorted;
    // NaN has to go before the sort, because std::sort needs a consistent order and NaN compares
    // false with everything.
    for (double s : seconds)
        if (std::isfinite(s) && s >= 0)
            sorted.append(s);
    std::sort(sorted.begin(), sorted.end());
    // Starting with 0 keeps last() valid and the result never empty, even for an empty input. This
    // 0 counts towards the limit, so at most 98 later starts are kept.
    QList<double> starts{0.0};
    for (double s : sorted) {
        if (starts.size() >= kMaxChaptersPerTitle)
            break;
        // The gap is measured from the last start kept: 5, 5.0006, 5.0012 keeps 5 and 5.0012.
        // Closer starts could print as the same time in dvdauthorXml(), which writes three
        // decimals.
        if (s - starts.last() >= kMinGap)
            starts.append(s);
    }
    return starts;
}

// Works in two passes, so that a button can name a title whose number is already settled by the
// links of all pages.
Host::Result<DiscPlan> planDisc(const QList<KJMenuPage>& pages, const DiscSettings& settings,
                                const TitleChapters& chapters)
{
    if (pages.isEmpty())
        return Host::makeError(errorDomain, NoPages, QStringLiteral("The disc has no page."));
    DiscPlan plan;
    // Pages linking B, A and B again give title 1 = B and title 2 = A. A disc without menus takes
    // its titles from the pages too.
    for (const KJMenuPage& page : pages)
        for (const KJMenuElement& element : page.elements())
            if (element.kind == KJMenuElement::TitleLink && !element.path.isEmpty() &&
                !plan.titlePaths.contains(element.path))
                plan.titlePaths.append(element.path);
    if (plan.titlePaths.isEmpty())
        return Host::makeError(errorDomain, NoTitles, QStringLiteral("The disc links no title."));
    for (const QString& path : plan.titlePaths)
        plan.titleChapters.append(chapterStarts(chapters.value(path)));
    if (settings.noMenu)
        return plan;

    const int pageCount = int(pages.size());
    for (int q = 0; q < pageCount; ++q) {
        const QList<KJMenuElement>& elements = pages[q].elements();
        // What a button without a target of its own plays: the page's first linked title, or title
        // 1 when the page links none.
        int firstTitle = 1;
        for (const KJMenuElement& element : elements)
            if (element.kind == KJMenuElement::TitleLink && !element.path.isEmpty()) {
                // indexOf() counts from 0 and titles from 1. It cannot return -1 here, since the
                // first pass collected every non-empty path.
                firstTitle = int(plan.titlePaths.indexOf(element.path)) + 1;
                break;
            }
        MenuPlan menu;
        for (const KJMenuElement& element : elements) {
            QString command;
            if (element.kind == KJMenuElement::TitleLink) {
                const int title =
                    element.path.isEmpty() ? firstTitle : int(plan.titlePaths.indexOf(element.path)) + 1;
                command = QStringLiteral("jump title %1;").arg(title);
            } else if (element.action == KJActionPreviousPage) {
                // Clamped at both ends: the previous button on page 0 and the next button on the
                // last page jump to their own page again.
                command = jumpToPage(q, std::max(q - 1, 0));
            } else if (element.action == KJActionNextPage) {
                command = jumpToPage(q, std::min(q + 1, pageCount - 1));
            } else {
                command = QStringLiteral("jump title %1;").arg(firstTitle);
            }
            // Appended for every element, so command b stays with area b.
            menu.buttonCommands.append(command);
        }
        plan.menus.append(menu);
    }
    return plan;
}

QString titlePostCommand(int title, int count, const DiscSettings& settings)
{
    // Without menus the flag is dropped, so no command names a menu the disc lacks.
    const bool returnToMenu = settings.returnToMenu && !settings.noMenu;
    const bool last = title >= count;
    // dvdauthor lets a title reach a menu by call, not by jump.
    if (returnToMenu && !settings.loopAllTitles)
        return QStringLiteral("call vmgm menu 1;");
    if (!last)
        return QStringLiteral("jump title %1;").arg(title + 1);
    if (settings.loopAllTitles && !returnToMenu)
        return QStringLiteral("jump title 1;");
    // Played through: a disc with menus goes back to its first page rather
    // than stopping on a blank screen.
    if (!settings.noMenu)
        return QStringLiteral("call vmgm menu 1;");
    return QStringLiteral("exit;");
}

QString dvdauthorXml(const DiscPlan& plan, const DiscFiles& files, const DiscSettings& settings)
{
    const QString video = videoElement(settings);
    auto menuPgc = [&](int q, const QString& entry) {
        QString xml = entry.isEmpty() ? QStringLiteral("   <pgc>\n")
                                      : QStringLiteral("   <pgc entry=\"%1\">\n").arg(entry);
        // The pre-movie is the first VOB of the same PGC, so it plays through before the menu VOB,
        // which then holds with an endless pause.
        if (!files.preFiles.value(q).isEmpty())
            xml += QStringLiteral("    <vob file=\"%1\"/>\n").arg(attribute(files.preFiles[q]));
        xml +=
            QStringLiteral("    <vob file=\"%1\" pause=\"inf\"/>\n").arg(attribute(files.menuFiles.value(q)));
        const QStringList& commands = plan.menus[q].buttonCommands;
        for (int b = 0; b < commands.size(); ++b)
            xml += QStringLiteral("    <button name=\"b%1\">%2</button>\n")
                       .arg(b + 1)
                       .arg(attribute(commands[b]));
        xml += QStringLiteral("   </pgc>\n");
        return xml;
    };

    const bool hasMenus = !settings.noMenu && !plan.menus.isEmpty();
    QString xml = QStringLiteral("<dvdauthor>\n <vmgm>\n");
    xml += QStringLiteral("  <fpc>%1</fpc>\n")
               .arg(hasMenus && settings.firstPlayMenu ? QStringLiteral("jump vmgm menu 1;")
                                                       : QStringLiteral("jump title 1;"));
    if (hasMenus) {
        xml += QStringLiteral("  <menus>\n   %1\n").arg(video);
        xml += menuPgc(0, QStringLiteral("title"));
        xml += QStringLiteral("  </menus>\n");
    }
    xml += QStringLiteral(" </vmgm>\n <titleset>\n");
    // A disc with one page has its menu in the VMGM, so the titleset gets no menus block. The root
    // entry given to page 1 is where "jump titleset 1 menu;" lands.
    if (hasMenus && plan.menus.size() > 1) {
        xml += QStringLiteral("  <menus>\n   %1\n").arg(video);
        for (int q = 1; q < plan.menus.size(); ++q)
            xml += menuPgc(q, q == 1 ? QStringLiteral("root") : QString());
        xml += QStringLiteral("  </menus>\n");
    }
    xml += QStringLiteral("  <titles>\n   %1\n").arg(video);
    if (const QString audio = titleAudioElement(plan, settings); !audio.isEmpty())
        xml += QStringLiteral("   %1\n").arg(audio);
    const int count = int(plan.titlePaths.size());
    for (int t = 0; t < count; ++t) {
        // dvdauthor starts each chapter at the video unit nearest its time.
        QStringList chapters;
        for (double start : plan.titleChapters.value(t))
            chapters.append(QString::number(start, 'f', 3));
        // A lone start is the 0 every title has and needs no attribute; 0 and 12.5 give
        // "0.000,12.500".
        const QString chapterList =
            chapters.size() > 1 ? QStringLiteral(" chapters=\"%1\"").arg(chapters.join(QLatin1Char(',')))
                                : QString();
        xml += QStringLiteral("   <pgc>\n    <vob file=\"%1\"%2/>\n    <post>%3</post>\n   </pgc>\n")
                   .arg(attribute(files.titleFiles.value(t)), chapterList,
                        attribute(titlePostCommand(t + 1, count, settings)));
    }
    xml += QStringLiteral("  </titles>\n </titleset>\n</dvdauthor>\n");
    return xml;
}

// Right and bottom lie just outside an area, so left 100 and right 200 become x0 100 and x1 199.
QString spumuxXml(const QList<tagRECT>& areas, const QString& highlightFile, const QString& selectFile,
                  int32_t tvStandard)
{
    QString xml = QStringLiteral("<subpictures format=\"%1\">\n <stream>\n")
                      .arg(tvStandard == 1 ? QStringLiteral("NTSC") : QStringLiteral("PAL"));
    xml += QStringLiteral("  <spu start=\"00:00:00.00\" force=\"yes\" highlight=\"%1\" select=\"%2\">\n")
               .arg(attribute(highlightFile), attribute(selectFile));
    // spumux takes the last column and line as inside the button.
    for (int b = 0; b < areas.size(); ++b)
        xml += QStringLiteral("   <button name=\"b%1\" x0=\"%2\" y0=\"%3\" x1=\"%4\" y1=\"%5\"/>\n")
                   .arg(b + 1)
                   .arg(areas[b].left)
                   .arg(areas[b].top)
                   .arg(areas[b].right - 1)
                   .arg(areas[b].bottom - 1);
    xml += QStringLiteral("  </spu>\n </stream>\n</subpictures>\n");
    return xml;
}

QImage drawButtonPicture(const QList<tagRECT>& areas, int pictureHeight, const QColor& color)
{
    QImage image(kPictureWidth, pictureHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Smoothed edges would bring in colours beyond the two allowed.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QColor opaque(color.red(), color.green(), color.blue());
    constexpr int kFrame = 4;
    for (const tagRECT& r : areas) {
        const QRect area(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
        // At most half of either side and at least 1: an area 100 wide and 6 high gets a frame of
        // 3.
        const int thickness = std::max(1, std::min({kFrame, area.width() / 2, area.height() / 2}));
        painter.fillRect(QRect(area.left(), area.top(), area.width(), thickness), opaque);
        painter.fillRect(QRect(area.left(), area.bottom() - thickness + 1, area.width(), thickness), opaque);
        painter.fillRect(QRect(area.left(), area.top(), thickness, area.height()), opaque);
        painter.fillRect(QRect(area.right() - thickness + 1, area.top(), thickness, area.height()), opaque);
    }
    painter.end();
    return image;
}

} // namespace Joriant
