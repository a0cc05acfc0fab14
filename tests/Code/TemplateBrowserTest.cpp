// The template browsers: a cell painted into a picture (ground, outlines,
// selection, the veil of a template still to download), the model reading a
// picture again when an item's version moves, and the view from the
// keyboard.

#include "BrennowCode/TemplateImageBrowserView.h"
#include "BrennowCode/TemplateItem.h"

#include "Foundation/ShellLook.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

const QColor kTemplateBlue(0, 0, 255);

// A picture of the cell's room (192 x 108 less 4 on each side), so the
// picture frame is (4, 4, 184, 100) and every outline lies on whole pixels.
QString bluePicture(const QString& name)
{
    const QString path = TestEnvironment::makeScratchDir(QStringLiteral("browser")) + QLatin1Char('/') + name;
    QImage picture(184, 100, QImage::Format_RGB32);
    picture.fill(kTemplateBlue);
    // PNG is lossless, so the tests can compare pixels read back with kTemplateBlue exactly.
    picture.save(path, "PNG");
    return path;
}

QImage paintedCell(const QImage& picture, bool selected)
{
    QImage cell(192, 108, QImage::Format_ARGB32_Premultiplied);
    // Black is none of the expected colours, so a pixel that paint() leaves untouched fails its
    // case instead of passing for ground.
    cell.fill(Qt::black);
    QPainter painter(&cell);
    TemplateImageBrowserCell::paint(painter, QRectF(0, 0, 192, 108), picture, selected);
    return cell;
}

// Compares with a tolerance of one step per channel, because blending in a premultiplied image
// rounds. Alpha is not compared.
bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 && qAbs(a.blue() - b.blue()) <= 1;
}

} // namespace

TEST(TemplateBrowser, CellDrawsOutlinesAroundThePictureAndTheVeilIntoIt)
{
    const QColor ground = ShellLook::lightGrey;
    const QColor grey = TemplateImageBrowserCell::kOutlineColor;
    const QColor coral = TemplateImageBrowserCell::kSelectionColor;
    // Red and green come to 0.4 x 0 + 0.6 x 255 = 153, while blue stays at 255 because both layers
    // have it full.
    const QColor veiled(153, 153, 255); // blue under white at 60 %
    TemplateItem item(QStringLiteral("Aurora"), bluePicture(QStringLiteral("aurora.png")));
    item.setBLocal(true);
    // Held as a value of its own, so clearing the local flag afterwards does not alter it. One
    // item thus gives both the plain and the veiled picture.
    const QImage local = item.imageRepresentation();
    item.setBLocal(false);
    const QImage remote = item.imageRepresentation();
    ASSERT_FALSE(local.isNull());

    // The frame (2, 2, 188, 104) covers x 2 to 189 and y 2 to 105. Shifted by 1, its grey line
    // stands at x 3 and 190, which leaves ground at x 2 and 189. The selection fills x 2 to 3 and
    // 188 to 189, covering the grey on the left but not at x 190. The picture takes x 4 to 187 and
    // y 4 to 103. The empty cells are painted as selected, to show that neither selection nor
    // outline appears without a picture.
    const struct
    {
        const char* what;
        QImage picture;
        bool selected;
        QPoint at;
        QColor expected;
    } cases[] = {
        // The grey outline: the selection frame (2, 2, 188, 104) shifted 1 to the right.
        {"outline left", local, false, {3, 50}, grey},
        {"outline right", local, false, {190, 50}, grey},
        {"outline top", local, false, {50, 2}, grey},
        {"outline bottom", local, false, {50, 105}, grey},
        {"left of the outline", local, false, {2, 50}, ground},
        {"inside the outline", local, false, {189, 50}, ground},
        {"outside", local, false, {1, 1}, ground},
        {"picture", local, false, {4, 50}, kTemplateBlue},
        {"picture corner", local, false, {187, 103}, kTemplateBlue},
        // The selection: 2 wide, 2 outside the picture on every side.
        {"selection left outer", local, true, {2, 50}, coral},
        {"selection left inner", local, true, {3, 50}, coral},
        {"selection right", local, true, {189, 50}, coral},
        {"selection top", local, true, {50, 3}, coral},
        {"selection bottom", local, true, {50, 105}, coral},
        {"outline beside the selection", local, true, {190, 50}, grey},
        {"picture inside the selection", local, true, {4, 50}, kTemplateBlue},
        {"veiled", remote, false, {50, 50}, veiled},
        // Unreadable thumbnail: an empty cell.
        {"empty cell outline", QImage(), true, {3, 50}, ground},
        {"empty cell middle", QImage(), true, {96, 54}, ground},
    };
    for (const auto& c : cases) {
        const QColor got = paintedCell(c.picture, c.selected).pixelColor(c.at);
        EXPECT_TRUE(near(got, c.expected)) << c.what << ": " << got.name().toStdString();
    }
}

// Covers a file that is no image, a path that does not exist, a folder in place of a file, and no
// path at all. They must all come back as a null image, which the cell painter takes as an empty
// cell.
TEST(TemplateBrowser, UnreadableThumbnailsGiveNoPicture)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("browser-bad"));
    TestEnvironment::writeFile(folder + QStringLiteral("/garbage.png"), "not a picture");
    for (const QString& file : {folder + QStringLiteral("/garbage.png"),
                                folder + QStringLiteral("/missing.png"), folder, QString()}) {
        TemplateItem item(QStringLiteral("Broken"), file);
        item.setBLocal(true);
        EXPECT_TRUE(item.imageRepresentation().isNull()) << file.toStdString();
    }
}

TEST(TemplateBrowser, LocalItemIsReadAgainWithoutItsVeil)
{
    auto item =
        std::make_shared<TemplateItem>(QStringLiteral("Harbour"), bluePicture(QStringLiteral("harbour.png")));
    EXPECT_EQ(item->imageVersion(), 0);
    TemplateImageBrowserModel model;
    model.setItems({item});
    const QModelIndex index = model.index(0);
    // Reading the picture before the change matters: a model that held on to this veiled copy
    // would be caught by the second read below. Pixel (10, 10) lies well inside the 184 x 100
    // picture.
    EXPECT_NE(index.data(Qt::DecorationRole).value<QImage>().pixelColor(10, 10), kTemplateBlue);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Becoming local is what moves the version from 0 to 1, and the version tells the model that
    // the picture it has is out of date.
    item->setBLocal(true);
    EXPECT_EQ(item->imageVersion(), 1);
    model.itemChanged(0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(index.data(Qt::DecorationRole).value<QImage>().pixelColor(10, 10), kTemplateBlue);
    EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Harbour"));
    model.itemChanged(5); // past the items: ignored
    EXPECT_EQ(changed.count(), 1);
}

TEST(TemplateBrowser, ArrowsMoveTheSelectionAndReturnAppliesAsADoubleClickDoes)
{
    TemplateImageBrowserView view(QStringLiteral("Button styles"));
    view.setCellSize(QSize(80, 40));
    QList<TemplateItemRef> items;
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_shared<TemplateItem>(QStringLiteral("playBtn%1").arg(i),
                                                   bluePicture(QStringLiteral("play%1.png").arg(i)));
        item->setBLocal(true);
        items.append(item);
    }
    view.setItems(items);
    // The cells need 3 x 80 = 240 of the 400 pixels, so they can stand side by side in one row and
    // the Right key has a neighbour to go to.
    view.resize(400, 200);
    view.show();
    view.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The keyboard has no signal of its own here: Return is expected to raise the double-click
    // signal with the selected row as its argument.
    QSignalSpy applied(&view, &TemplateImageBrowserView::cellWasDoubleClicked);

    // No selection: Return does nothing.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(applied.count(), 0);

    view.selectRow(0);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.selectedRow(), 1);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_EQ(applied.count(), 1);
    // takeFirst also empties the spy, so the count after the mouse events starts from zero again.
    EXPECT_EQ(applied.takeFirst().at(0).toInt(), 1);

    const QRect third = view.visualRect(view.model()->index(2, 0));
    EXPECT_EQ(third.size(), QSize(80, 40));
    // The plain click must not apply the template. With the double click that follows, exactly one
    // signal may arrive.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, third.center());
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied.takeFirst().at(0).toInt(), 2);

    EXPECT_EQ(view.accessibleName(), QStringLiteral("Button styles"));
    EXPECT_EQ(view.focusPolicy(), Qt::StrongFocus);
    // Asks through the accessibility interface as well, since that is the way a screen reader gets
    // the name.
    QAccessibleInterface* browser = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->text(QAccessible::Name), QStringLiteral("Button styles"));
}
