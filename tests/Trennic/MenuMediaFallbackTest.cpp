// What the engine composes when a page's or a frame's custom medium is gone:
// the designer's fallback, without touching the project's dictionaries.

#include "Trennic/MenuMediaFallback.h"
#include "Trennic/MenuPageKeys.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Trennic;

// Each case goes through composedPageBackgroundOption, then a frame goes through
// composedMenuFrame; both times the test checks the composed result and that the input still holds
// what was set.
TEST(MenuMediaFallback, AGoneCustomMediumBecomesTheStillOrTheTemplatesBackground)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString there = dir.filePath(QStringLiteral("there.png"));
    const QString gone = dir.filePath(QStringLiteral("gone.mp4"));
    QFile file(there);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Three bytes that are no decodable picture: the cases need a file that exists, not one that
    // loads.
    file.write("png");
    file.close();

    const struct
    {
        const char* name;
        QString custom;
        qint64 type;
        QString still;
        QString composedFile; // empty: no custom medium left
        // Compared only when composedFile is not empty, so the zeros in the rows without a file
        // assert nothing.
        qint64 composedType;
    } cases[] = {
        {"present video: unchanged", there, 0, QString(), there, 0},
        {"gone video with its still: the still as a picture", gone, 0, there, there, 1},
        {"gone picture: the template's background", gone, 1, QString(), QString(), 0},
        {"gone video whose still is gone too: the template's background", gone, 0, gone, QString(), 0},
        {"no file named: the template's background", QString(), 0, there, there, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host::Dictionary option = Host::Dictionary::make();
        option.setValue(menu_cusMediaFile, c.custom);
        option.setValue(menu_cusMediaType, c.type);
        // False in every row, yet the second row expects the gone video (type 0) to become
        // there.png with type 1, so the still is used without this flag.
        option.setValue(menu_cusMediaSnipFrame, false);
        if (!c.still.isEmpty())
            option.setValue(menu_cusMediaSnipFramePath, c.still);
        option.setValue(menu_cusMediaTrimBegin, 2.0);
        option.setValue(menu_cusMediaTrimLength, 3.0);
        const MenuPageRef page = MenuPage::make();
        page->setCustomerBGMediaOption(option);

        const Host::Dictionary composed = composedPageBackgroundOption(*page);
        EXPECT_EQ(composed.string(menu_cusMediaFile), c.composedFile);
        // The default of -1 matches no row, so a composed file without a type fails here.
        if (!c.composedFile.isEmpty())
            EXPECT_EQ(composed.integer(menu_cusMediaType, -1), c.composedType);
        // Also true for the row with an empty path, so trims set beside no file are dropped as
        // well.
        if (c.custom != there) {
            // The gone medium's trims are not the template background's.
            EXPECT_FALSE(composed.contains(menu_cusMediaTrimBegin));
            EXPECT_FALSE(composed.contains(menu_cusMediaTrimLength));
        }
        // The project keeps what the user chose.
        EXPECT_EQ(page->customerBGMediaOption().string(menu_cusMediaFile), c.custom);
        EXPECT_EQ(page->customerBGMediaOption().integer(menu_cusMediaType, -1), c.type);
    }

    // Frames: a gone picture or video leaves the title, from its start.
    for (const qint64 type : {qint64(0), qint64(1)}) {
        SCOPED_TRACE(type);
        Host::Dictionary frame = Host::Dictionary::make();
        frame.setValue(menu_frameHotRect, QRectF(4, 4, 100, 60));
        frame.setValue(menu_cusMediaFile, gone);
        frame.setValue(menu_cusMediaType, type);
        frame.setValue(menu_cusMediaSnipFrame, true);
        // This still exists, but a frame does not fall back to it as a page background does; its
        // key goes with the others.
        frame.setValue(menu_cusMediaSnipFramePath, there);
        frame.setValue(menu_cusMediaTrimBegin, 5.0);
        const Host::Dictionary composed = composedMenuFrame(frame);
        for (const QString& key : {menu_cusMediaFile, menu_cusMediaType, menu_cusMediaSnipFrame,
                                   menu_cusMediaSnipFramePath, menu_cusMediaTrimBegin})
            EXPECT_FALSE(composed.contains(key)) << key.toStdString();
        EXPECT_EQ(composed.rect(menu_frameHotRect), QRectF(4, 4, 100, 60));
        EXPECT_EQ(frame.string(menu_cusMediaFile), gone);
        frame.setValue(menu_cusMediaFile, there);
        // With an existing file the frame comes back equal to its input, snip and trim keys
        // included, so it is the missing file that strips them and not the keys themselves.
        EXPECT_EQ(composedMenuFrame(frame), frame);
    }
}
