// End to end: the test remote on a disc authored by author-job. From the
// first page the arrows move the highlight between the page's buttons, where
// the menu put them; OK on a title frame plays that title; Home in the title
// comes back to a page.

#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MenuModelBuilder.h"
#include "BrennowCode/PJDocument.h"

#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"
#include "Trennic/ShellServices.h"

#include "MenuDiscSupport.h"

#include "fixtures/MediaItems.h"
#include "support/DvdNavigation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace Trennic;
using DvdNavigation::Place;
using Key = DvdNavigation::Remote::Key;

namespace {

struct RemoteButton
{
    QRect area; // disc pixels, y down
    int frame = -1;
};

// The page's buttons as the disc builder places them: the rectangle scaled
// from the page into the disc picture and flipped.
QList<RemoteButton> remoteButtons(const MenuPageRef& page, const QSize& picture)
{
    QList<RemoteButton> buttons;
    const auto add = [&](const QRectF& pageRect, int frame) {
        const QRectF r =
            MenuPreviewGeometry::rectExchangeWithSrcRect(pageRect, page->bgMediaSize(), QSizeF(picture));
        const int top = int(picture.height() - r.y() - r.height());
        buttons.append(
            {QRect(QPoint(int(r.x()), top), QPoint(int(r.x() + r.width()), int(picture.height() - r.y()))),
             frame});
    };
    const Host::Array frames = page->frames();
    for (int f = 0; frames && f < frames.count(); ++f) {
        const Host::Dictionary frame = frames.dictionaryAt(f);
        if (frame && frame.contains(menu_frameHotRect))
            add(frame.rect(menu_frameHotRect).translated(frame.rect(memn_frameRect).topLeft()), f);
    }
    const Host::Array texts = page->texts();
    for (int t = 0; texts && t < texts.count(); ++t) {
        const Host::Dictionary text = texts.dictionaryAt(t);
        if (text && text.contains(menu_textHotRect) && !text.string(menu_itemLink).isEmpty())
            add(text.rect(menu_textHotRect), -1);
    }
    for (const Host::Dictionary& button : {page->btnPlay(), page->btnPre(), page->btnNext()})
        if (button && button.contains(menu_buttonRect))
            add(button.rect(menu_buttonRect), -1);
    for (const Host::Dictionary& text : {page->txtPlay(), page->txtScenes()})
        if (text && text.contains(menu_textHotRect))
            add(text.rect(menu_textHotRect), -1);
    return buttons;
}

// The button whose area the highlight covers, to 2 pixels; nullptr if none.
const RemoteButton* buttonAt(const QList<RemoteButton>& buttons, const QRect& highlight)
{
    for (const RemoteButton& b : buttons) {
        if (std::abs(b.area.left() - highlight.left()) <= 2 &&
            std::abs(b.area.top() - highlight.top()) <= 2 &&
            std::abs(b.area.right() - highlight.right()) <= 2 &&
            std::abs(b.area.bottom() - highlight.bottom()) <= 2)
            return &b;
    }
    return nullptr;
}

std::string where(const Place& place)
{
    return QStringLiteral("%1 (%2 pgc %3, button %4 at %5,%6 %7x%8)")
        .arg(DvdNavigation::describe(place), place.domain)
        .arg(place.programChain)
        .arg(place.highlightedButton)
        .arg(place.highlight.x())
        .arg(place.highlight.y())
        .arg(place.highlight.width())
        .arg(place.highlight.height())
        .toStdString();
}

} // namespace

TEST(DvdRemoteE2E, ArrowsOkAndHomeGoWhereTheMenuPutItsButtons)
{
    QTemporaryDir scratchDir;
    ASSERT_TRUE(scratchDir.isValid());
    const QString scratch = scratchDir.path();
    const auto file = [&](const QString& name) { return QDir(scratch).filePath(name); };

    Host::Array nodes = Host::Array::make();
    for (int t = 0; t < 3; ++t) {
        const QString still = file(QStringLiteral("title%1.png").arg(t + 1));
        const QString video = file(QStringLiteral("title%1.mp4").arg(t + 1));
        ASSERT_TRUE(
            MenuDisc::pattern(QSize(640, 360), QColor::fromHsv(t * 90, 200, 190), QString::number(t + 1))
                .save(still));
        ASSERT_TRUE(MenuDisc::encodeStill(still, 1, video));
        Pelliform::OY_MediaItemRef item = MediaItems::itemFor(video);
        ASSERT_TRUE(item);
        item->setThumbnailPath(still);
        MediaNodeRef node = MediaNode::initWithMediaItem(item);
        node->setIFlag_(MediaNode::KindVideo);
        nodes.append(mediaNodeValue(node));
    }
    PJDocument& document = PJDocument::defaultDocument();
    MenuModelBuilder menuStep;
    const QList<MenuPageRef> pages = MenuDisc::slateProject(nodes, menuStep);
    ASSERT_FALSE(pages.isEmpty());
    const bool mainPage = document.dvdMenuInfo()->bMainPageValid();
    const QString package = file(QStringLiteral("Remote.vorelproj"));
    ASSERT_TRUE(document.saveAs(package));
    const QString disc = file(QStringLiteral("disc"));
    const MenuDisc::ProjectJobResult run = MenuDisc::runAuthorJob(
        QJsonObject{{"output", "folder"}, {"path", disc}, {"project", package}}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    DvdNavigation::Remote remote(disc);
    const Place first = remote.place();
    std::printf("first: %s\n", where(first).c_str());
    ASSERT_TRUE(first.failure.isEmpty()) << first.failure.toStdString();
    ASSERT_FALSE(first.page.isEmpty());
    ASSERT_FALSE(remote.pictureSize().isEmpty());
    const QList<RemoteButton> buttons = remoteButtons(pages.first(), remote.pictureSize());
    ASSERT_EQ(first.buttons, buttons.size());
    ASSERT_NE(buttonAt(buttons, first.highlight), nullptr) << where(first);

    // Every arrow from every button reached stays on the page and lands on
    // one of its buttons. Each button is reached again from a fresh start by
    // the keys that first led to it.
    const auto replay = [&](const QList<Key>& keys) {
        auto walker = std::make_unique<DvdNavigation::Remote>(disc);
        for (const Key key : keys)
            walker->press(key);
        return walker;
    };
    QMap<int, QList<Key>> pathTo{{first.highlightedButton, {}}};
    QList<int> reached{first.highlightedButton};
    for (int i = 0; i < reached.size(); ++i) {
        for (const Key key : {Key::Up, Key::Down, Key::Left, Key::Right}) {
            const QList<Key> path = pathTo[reached[i]] + QList<Key>{key};
            const Place moved = replay(path)->place();
            SCOPED_TRACE(
                QStringLiteral("from button %1, key %2: ").arg(reached[i]).arg(int(key)).toStdString() +
                where(moved));
            ASSERT_TRUE(moved.failure.isEmpty());
            EXPECT_EQ(moved.page, first.page);
            EXPECT_NE(buttonAt(buttons, moved.highlight), nullptr);
            if (!reached.contains(moved.highlightedButton)) {
                reached.append(moved.highlightedButton);
                pathTo[moved.highlightedButton] = path;
            }
        }
    }
    std::printf("arrows reached %lld of %lld buttons\n", qlonglong(reached.size()),
                qlonglong(buttons.size()));
    EXPECT_GE(reached.size(), 2);

    // OK on each title frame reached plays its title (on a main page, the
    // first); Home in the title comes back to the first page.
    int played = 0;
    for (const int button : std::as_const(reached)) {
        auto walker = replay(pathTo[button]);
        const RemoteButton* on = buttonAt(buttons, walker->place().highlight);
        if (!on || on->frame < 0)
            continue;
        const Place title = walker->press(Key::Ok);
        std::printf("OK on frame %d: %s\n", on->frame + 1, where(title).c_str());
        ASSERT_TRUE(title.failure.isEmpty()) << title.failure.toStdString();
        EXPECT_EQ(title.title, mainPage ? 1 : on->frame + 1);
        EXPECT_EQ(title.domain, QStringLiteral("VTS"));
        EXPECT_GE(title.chapter, 1);
        ++played;
    }
    ASSERT_GE(played, 1) << "no arrow reached a title frame";

    remote.press(Key::Ok);
    ASSERT_GT(remote.place().title, 0) << where(remote.place());
    // The disc's titleset has no root menu yet, so Menu in a title goes
    // nowhere; Home (the title menu) comes back.
    std::printf("Menu: %s\n", where(remote.press(Key::Menu)).c_str());
    const Place back = remote.press(Key::Home);
    std::printf("Home: %s\n", where(back).c_str());
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    EXPECT_EQ(back.title, 0);
    EXPECT_FALSE(back.page.isEmpty());
    EXPECT_EQ(back.page, first.page);
    EXPECT_FALSE(back.highlight.isEmpty());

    // In the default playback mode a title played out goes on to the next.
    const int playing = remote.press(Key::Ok).title;
    ASSERT_GT(playing, 0);
    const Place after = remote.press(Key::PlayOut);
    std::printf("played out: %s\n", where(after).c_str());
    ASSERT_TRUE(after.failure.isEmpty()) << after.failure.toStdString();
    EXPECT_EQ(after.title, playing + 1);
    document.newOne();
}
