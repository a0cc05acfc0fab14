// End to end: the menu designer shows what the disc shows. Pages are edited
// as the page editor and the background and frame editor write them, saved as
// a package and authored by author-job's "project" job; each page's first
// loop frame on the disc is compared with the editor's picture of the page.
//
// Titles are stills encoded as short videos, so their thumbnail equals any of
// their frames.

#include "BrennowCode/DVDMenuEditorViewCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MenuEditorLayout.h"
#include "BrennowCode/MenuModelBuilder.h"
#include "BrennowCode/MenuPage+Image.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateManager.h"

#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "Lumivane/TextAttributes.h"

#include "MenuDiscSupport.h"

#include "fixtures/MediaItems.h"
#include "support/DvdNavigation.h"
#include "support/FfmpegPictures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace Trennic;
using MenuDisc::DiscCell;
using MenuDisc::menuCell;
using MenuDisc::encodeSequence;
using MenuDisc::encodeStill;
using MenuDisc::firstLoopFrame;
using MenuDisc::pictureRect;
using MenuDisc::runAuthorJob;
using MenuDisc::ProjectJobResult;

namespace {

const QSize kDesignerView(640, 360); // the editor's view of a 16:9 page
constexpr int kDesignerTitles = 7;   // Slate shows six titles a page: two pages
constexpr double kDesignerPageDb = 30;
constexpr double kDesignerItemDb = 22;

bool savePicture(const QImage& image, const QString& path)
{
    return image.save(path, "PNG");
}

// ---- the editor's picture ----------------------------------------------------------------------

// The page editor's own picture of the page: its view of viewSize with the
// background and page set, nothing selected, grabbed as the screen shows it.
QImage editorPicture(const MenuPageRef& page, const QImage& background, QSize viewSize)
{
    DVDMenuEditorViewCtrl editor;
    editor.view()->resize(viewSize);
    editor.setBackgroundImage(background);
    editor.setMenuPage(page);
    QCoreApplication::processEvents();
    return editor.view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The picture the menu step hands the editor for the page.
QImage designerBackground(const MenuPageRef& page, const QString& templateBackground)
{
    return MenuPageImage::getPageBackgroundImage(page, templateBackground);
}

double regionDb(const QImage& a, const QImage& b, const QRect& region)
{
    return FfmpegPictures::lumaPsnr(a.copy(region), b.copy(region));
}

struct EditedItem
{
    QString what;
    QRectF viewRect;
};

} // namespace

TEST(MenuDesignerDiscE2E, TheDesignerShowsWhatTheDiscShows)
{
    QElapsedTimer clock;
    clock.start();
    QTemporaryDir scratchDir;
    ASSERT_TRUE(scratchDir.isValid());
    const QString scratch = scratchDir.path();
    const auto file = [&](const QString& name) { return QDir(scratch).filePath(name); };

    // Titles: seven stills of their own colour, one second each.
    Host::Array nodes = Host::Array::make();
    for (int t = 0; t < kDesignerTitles; ++t) {
        const QString still = file(QStringLiteral("title%1.png").arg(t + 1));
        const QString video = file(QStringLiteral("title%1.mp4").arg(t + 1));
        ASSERT_TRUE(savePicture(
            MenuDisc::pattern(QSize(640, 360), QColor::fromHsv(t * 50 % 360, 200, 190), QString::number(t + 1)),
            still));
        ASSERT_TRUE(encodeStill(still, 1, video));
        Pelliform::OY_MediaItemRef item = MediaItems::itemFor(video);
        ASSERT_TRUE(item);
        item->setThumbnailPath(still); // as the Source step's thumbnail service leaves it
        MediaNodeRef node = MediaNode::initWithMediaItem(item);
        node->setIFlag_(MediaNode::KindVideo);
        nodes.append(mediaNodeValue(node));
    }
    // Custom media: a background picture, a background video, a frame picture.
    const QString backgroundPicture = file(QStringLiteral("background.png"));
    ASSERT_TRUE(savePicture(MenuDisc::pattern(QSize(960, 540), QColor(40, 90, 60), QStringLiteral("Park")),
                            backgroundPicture));
    QStringList sequence;
    for (const auto& [name, colour] : {std::pair{QStringLiteral("A"), QColor(150, 40, 40)},
                                       std::pair{QStringLiteral("B"), QColor(40, 60, 150)},
                                       std::pair{QStringLiteral("C"), QColor(150, 150, 40)}}) {
        sequence << file(QStringLiteral("sequence-%1.png").arg(name));
        ASSERT_TRUE(savePicture(MenuDisc::pattern(QSize(640, 360), colour, name), sequence.last()));
    }
    const QString backgroundVideo = file(QStringLiteral("background.mp4"));
    ASSERT_TRUE(encodeSequence(sequence, backgroundVideo));
    const QString portionStill = file(QStringLiteral("portion-start.png"));
    ASSERT_TRUE(FfmpegPictures::run({QStringLiteral("-ss"), QStringLiteral("2"), QStringLiteral("-i"),
                                     backgroundVideo, QStringLiteral("-frames:v"), QStringLiteral("1"),
                                     portionStill}));
    const QString framePicture = file(QStringLiteral("frame-picture.png"));
    ASSERT_TRUE(savePicture(MenuDisc::pattern(QSize(400, 300), QColor(200, 120, 30), QStringLiteral("Us")),
                            framePicture));

    // The project with the Slate template, as the Source and Menu steps leave it.
    PJDocument& document = PJDocument::defaultDocument();
    MenuModelBuilder menuStep;
    const QList<MenuPageRef> pages = MenuDisc::slateProject(nodes, menuStep);
    ASSERT_EQ(pages.size(), 2);
    const QString templateBackground = MenuDisc::slateEditorBackground();

    // Page 1, in the editor: a template text moved and restyled, a custom
    // text added; a picture background and one frame's picture replaced.
    QList<QList<EditedItem>> edited(pages.size());
    MenuEditorLayout layout;
    layout.setMenuPage(pages[0], QSizeF(kDesignerView));
    ASSERT_TRUE(layout.isMapped());
    int textIndex = -1;
    for (int i = 0; i < layout.items().size() && textIndex < 0; ++i) {
        // The template's disc title (kept with the custom texts).
        if (layout.items()[i].isText() && !layout.items()[i].dictionary.string(menu_text).isEmpty())
            textIndex = i;
    }
    ASSERT_GE(textIndex, 0);
    const MenuEditorLayout::Item templateText = layout.items()[textIndex];
    auto restyled =
        Lumivane::TextAttributes::fromDictionary(templateText.dictionary.dictionary(menu_textAttribute));
    restyled.setPointSize(restyled.pointSize() + 8);
    restyled.setForegroundColor(QColor(255, 220, 40));
    const QRectF movedText = MenuEditorLayout::dragFrame(
        MenuEditorLayout::kMoveHandle,
        QRectF(templateText.rect.topLeft(),
               QSizeF(templateText.rect.width() * 1.4, templateText.rect.height() * 1.4)),
        QPointF(30, -40), QSizeF(kDesignerView));
    layout.writeTextEdit(textIndex, templateText.dictionary.string(menu_text),
                         templateText.dictionary.string(menu_textfontname), restyled.toDictionary(),
                         movedText);
    edited[0].append({QStringLiteral("disc title moved and restyled"), movedText});
    Lumivane::TextAttributes customLook(QStringLiteral("Cantarell-Bold"), 30, QColor(240, 240, 255));
    const int customIndex = layout.addCustomText(QStringLiteral("Summer 2026"), customLook.toDictionary(),
                                                 customLook.fontName(), QRectF());
    ASSERT_GE(customIndex, 0);
    edited[0].append({QStringLiteral("custom text"), layout.items()[customIndex].rect});

    Host::Dictionary pictureBackground = Host::Dictionary::make();
    pictureBackground.setValue(menu_cusMediaSnipFrame, false);
    pictureBackground.setValue(menu_cusMediaFile, backgroundPicture);
    pictureBackground.setValue(menu_cusMediaType, qint64(1));
    pages[0]->setCustomerBGMediaOption(pictureBackground);
    edited[0].append({QStringLiteral("picture background"), QRectF(QPointF(0, 0), QSizeF(kDesignerView))});

    Host::Dictionary frame = pages[0]->frames().dictionaryAt(1);
    ASSERT_TRUE(frame);
    frame.setValue(menu_cusMediaFile, framePicture);
    frame.setValue(menu_cusMediaType, qint64(1));
    frame.setValue(menu_cusMediaSnipFrame, false);
    for (const MenuEditorLayout::Item& item : layout.items()) {
        if (item.frameIndex == 1)
            edited[0].append(
                {QStringLiteral("frame 2's picture"), item.coreRect.translated(item.rect.topLeft())});
    }

    // Page 2: a portion of a video from 2 s, its start as the still.
    Host::Dictionary videoBackground = Host::Dictionary::make();
    videoBackground.setValue(menu_cusMediaType, qint64(0));
    videoBackground.setValue(menu_cusMediaFile, backgroundVideo);
    videoBackground.setValue(menu_cusMediaSnipFrame, false);
    videoBackground.setValue(menu_cusMediaSnipFramePath, portionStill);
    videoBackground.setValue(menu_cusMediaTrimBegin, qint64(2));
    videoBackground.setValue(menu_cusMediaTrimLength, qint64(3));
    pages[1]->setCustomerBGMediaOption(videoBackground);
    edited[1].append(
        {QStringLiteral("video portion background"), QRectF(QPointF(0, 0), QSizeF(kDesignerView))});

    const QString package = file(QStringLiteral("Designer.vorelproj"));
    ASSERT_TRUE(document.saveAs(package));

    // The editor's pictures of the saved pages, nothing selected.
    QList<QImage> designer;
    for (const MenuPageRef& page : pages)
        designer.append(editorPicture(page, designerBackground(page, templateBackground), kDesignerView));

    const QString disc = file(QStringLiteral("disc"));
    const qint64 prepared = clock.elapsed();
    const ProjectJobResult run =
        runAuthorJob(QJsonObject{{"output", "folder"}, {"path", disc}, {"project", package}}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const qint64 authored = clock.elapsed();

    // The disc's pages in the order a player meets them: the first, then the
    // one its next button leads to.
    const DvdNavigation::MenuPages found = DvdNavigation::explore(disc);
    ASSERT_TRUE(found.failures.isEmpty()) << found.failures.join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(found.pages.size(), pages.size());

    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(QStringLiteral("page %1 (%2)").arg(p + 1).arg(found.pages[p]).toStdString());
        const QImage shown = firstLoopFrame(menuCell(disc, found.pages[p]), scratch, kDesignerView);
        ASSERT_EQ(shown.size(), kDesignerView);
        const QString keep = qEnvironmentVariable("BRENNOW_KEEP_DESIGNER_PICTURES");
        if (!keep.isEmpty()) {
            shown.save(QDir(keep).filePath(QStringLiteral("disc-page%1.png").arg(p + 1)));
            designer[p].save(QDir(keep).filePath(QStringLiteral("designer-page%1.png").arg(p + 1)));
        }

        // Title frames showing their title's own video: the engine's frame
        // movie is the title's picture fitted into the video area, filled, as
        // the designer fits the title's thumbnail (a movie rounded up to
        // multiples of 4 and padded showed the mask's white at its sides and
        // a dark row, 21-22.5 dB here).
        MenuEditorLayout items;
        items.setMenuPage(pages[p], QSizeF(kDesignerView));
        for (const MenuEditorLayout::Item& item : items.items()) {
            if (item.kind != MenuEditorLayout::ItemKind::Frame ||
                !MenuPageImage::getFrameCusImagePath(item.dictionary).isEmpty())
                continue;
            const QRect area = pictureRect(item.coreRect.translated(item.rect.topLeft()), kDesignerView);
            const double db = regionDb(shown, designer[p], area);
            std::printf("page %d, title frame %d: %.2f dB\n", p + 1, item.frameIndex + 1, db);
            EXPECT_GE(db, kDesignerItemDb) << "title frame " << item.frameIndex + 1;
        }
        const double pageDb = FfmpegPictures::lumaPsnr(shown, designer[p]);
        std::printf("page %d: %.2f dB\n", p + 1, pageDb);
        EXPECT_GE(pageDb, kDesignerPageDb);
        for (const EditedItem& item : std::as_const(edited[p])) {
            const double db = regionDb(shown, designer[p], pictureRect(item.viewRect, kDesignerView));
            std::printf("page %d, %s: %.2f dB\n", p + 1, qPrintable(item.what), db);
            EXPECT_GE(db, kDesignerItemDb) << item.what.toStdString();
        }
    }
    // The comparison sees a text 8 px away from where the disc has it.
    layout.setMenuPage(pages[0], QSizeF(kDesignerView));
    layout.textMoved(textIndex, movedText.translated(8, 0));
    const QImage moved =
        editorPicture(pages[0], designerBackground(pages[0], templateBackground), kDesignerView);
    const QImage shown = firstLoopFrame(menuCell(disc, found.pages[0]), scratch, kDesignerView);
    const double movedDb =
        regionDb(shown, moved, pictureRect(movedText.united(movedText.translated(8, 0)), kDesignerView));
    std::printf("text moved 8 px: %.2f dB\n", movedDb);
    EXPECT_LT(movedDb, kDesignerItemDb);
    std::printf("prepared %.1f s, authored %.1f s, compared %.1f s\n", prepared / 1000.0,
                (authored - prepared) / 1000.0, (clock.elapsed() - authored) / 1000.0);
    document.newOne();
}

// Custom media removed after they were chosen: a picture background, a video
// background with its still, a frame's picture and a frame's video. The
// designer shows the template's background, the still, and the titles; the
// disc is authored and shows the same.
TEST(MenuDesignerDiscE2E, CustomMediaThatAreGoneShowTheDesignersFallback)
{
    QTemporaryDir scratchDir;
    ASSERT_TRUE(scratchDir.isValid());
    const QString scratch = scratchDir.path();
    const auto file = [&](const QString& name) { return QDir(scratch).filePath(name); };

    Host::Array nodes = Host::Array::make();
    for (int t = 0; t < kDesignerTitles; ++t) {
        const QString still = file(QStringLiteral("title%1.png").arg(t + 1));
        const QString video = file(QStringLiteral("title%1.mp4").arg(t + 1));
        ASSERT_TRUE(savePicture(
            MenuDisc::pattern(QSize(640, 360), QColor::fromHsv(t * 50 % 360, 200, 190), QString::number(t + 1)),
            still));
        ASSERT_TRUE(encodeStill(still, 1, video));
        Pelliform::OY_MediaItemRef item = MediaItems::itemFor(video);
        ASSERT_TRUE(item);
        item->setThumbnailPath(still);
        MediaNodeRef node = MediaNode::initWithMediaItem(item);
        node->setIFlag_(MediaNode::KindVideo);
        nodes.append(mediaNodeValue(node));
    }
    const QString gonePicture = file(QStringLiteral("gone.png"));
    ASSERT_TRUE(savePicture(MenuDisc::pattern(QSize(640, 360), QColor(200, 40, 200), QStringLiteral("Gone")),
                            gonePicture));
    const QString goneVideo = file(QStringLiteral("gone.mp4"));
    ASSERT_TRUE(encodeStill(gonePicture, 2, goneVideo));
    const QString keptStill = file(QStringLiteral("kept-still.png"));
    ASSERT_TRUE(savePicture(MenuDisc::pattern(QSize(640, 360), QColor(30, 110, 140), QStringLiteral("Still")),
                            keptStill));

    PJDocument& document = PJDocument::defaultDocument();
    MenuModelBuilder menuStep;
    const QList<MenuPageRef> pages = MenuDisc::slateProject(nodes, menuStep);
    ASSERT_EQ(pages.size(), 2);
    const QString templateBackground = MenuDisc::slateEditorBackground();

    // Page 1: a picture background without a still, frame 2's picture.
    Host::Dictionary pictureBackground = Host::Dictionary::make();
    pictureBackground.setValue(menu_cusMediaSnipFrame, false);
    pictureBackground.setValue(menu_cusMediaFile, gonePicture);
    pictureBackground.setValue(menu_cusMediaType, qint64(1));
    pages[0]->setCustomerBGMediaOption(pictureBackground);
    Host::Dictionary framePicture = pages[0]->frames().dictionaryAt(1);
    ASSERT_TRUE(framePicture);
    framePicture.setValue(menu_cusMediaFile, gonePicture);
    framePicture.setValue(menu_cusMediaType, qint64(1));
    framePicture.setValue(menu_cusMediaSnipFrame, false);
    // Page 2: a video portion with its still, frame 1's video portion.
    Host::Dictionary videoBackground = Host::Dictionary::make();
    videoBackground.setValue(menu_cusMediaType, qint64(0));
    videoBackground.setValue(menu_cusMediaFile, goneVideo);
    videoBackground.setValue(menu_cusMediaSnipFrame, false);
    videoBackground.setValue(menu_cusMediaSnipFramePath, keptStill);
    videoBackground.setValue(menu_cusMediaTrimBegin, qint64(1));
    videoBackground.setValue(menu_cusMediaTrimLength, qint64(1));
    pages[1]->setCustomerBGMediaOption(videoBackground);
    Host::Dictionary frameVideo = pages[1]->frames().dictionaryAt(0);
    ASSERT_TRUE(frameVideo);
    frameVideo.setValue(menu_cusMediaFile, goneVideo);
    frameVideo.setValue(menu_cusMediaType, qint64(0));
    frameVideo.setValue(menu_cusMediaSnipFrame, false);
    frameVideo.setValue(menu_cusMediaSnipFramePath, keptStill);
    frameVideo.setValue(menu_cusMediaTrimBegin, qint64(1));
    frameVideo.setValue(menu_cusMediaTrimLength, qint64(1));

    const QString package = file(QStringLiteral("Fallback.vorelproj"));
    ASSERT_TRUE(document.saveAs(package));
    ASSERT_TRUE(QFile::remove(gonePicture));
    ASSERT_TRUE(QFile::remove(goneVideo));

    QList<QImage> designer;
    for (const MenuPageRef& page : pages)
        designer.append(editorPicture(page, designerBackground(page, templateBackground), kDesignerView));

    const QString disc = file(QStringLiteral("disc"));
    const ProjectJobResult run =
        runAuthorJob(QJsonObject{{"output", "folder"}, {"path", disc}, {"project", package}}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const DvdNavigation::MenuPages found = DvdNavigation::explore(disc);
    ASSERT_TRUE(found.failures.isEmpty()) << found.failures.join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(found.pages.size(), pages.size());

    const int changedFrame[] = {1, 0};
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(QStringLiteral("page %1").arg(p + 1).toStdString());
        const QImage shown = firstLoopFrame(menuCell(disc, found.pages[p]), scratch, kDesignerView);
        ASSERT_EQ(shown.size(), kDesignerView);
        const QString keep = qEnvironmentVariable("BRENNOW_KEEP_DESIGNER_PICTURES");
        if (!keep.isEmpty()) {
            shown.save(QDir(keep).filePath(QStringLiteral("fallback-disc-page%1.png").arg(p + 1)));
            designer[p].save(QDir(keep).filePath(QStringLiteral("fallback-designer-page%1.png").arg(p + 1)));
        }
        const double pageDb = FfmpegPictures::lumaPsnr(shown, designer[p]);
        std::printf("fallback page %d: %.2f dB\n", p + 1, pageDb);
        EXPECT_GE(pageDb, kDesignerPageDb);
        MenuEditorLayout items;
        items.setMenuPage(pages[p], QSizeF(kDesignerView));
        bool compared = false;
        for (const MenuEditorLayout::Item& item : items.items()) {
            if (item.kind != MenuEditorLayout::ItemKind::Frame || item.frameIndex != changedFrame[p])
                continue;
            const double db =
                regionDb(shown, designer[p],
                         pictureRect(item.coreRect.translated(item.rect.topLeft()), kDesignerView));
            std::printf("fallback page %d, frame %d: %.2f dB\n", p + 1, item.frameIndex + 1, db);
            EXPECT_GE(db, kDesignerItemDb);
            compared = true;
        }
        EXPECT_TRUE(compared);
    }
    document.newOne();
}
