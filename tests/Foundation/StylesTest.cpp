/*
 * Follows slice names from a comma-separated text or a numbered table to the styles and themes
 * that carry them. UIStyle turns a text into one name per button state, and UIManager copies the
 * style into a hover button theme. The pj functions are compared with literal tables, and the last
 * test looks their names up in the main artwork, so that a name with no picture behind it is
 * noticed.
 */
#include "Foundation/PJStyles.h"
#include "Foundation/UIManager.h"
#include "Foundation/UIStyle.h"

#include <gtest/gtest.h>

namespace {

// Fixes the order normal, hover, down, disabled, which the expected lists below rely on. Comparing
// one list shows all four names when a test fails.
QStringList states(const UIStyle& style)
{
    return {style.normalSlice(), style.hoverSlice(), style.downSlice(), style.disableSlice()};
}

} // namespace

TEST(UIStyle, SliceTextGivesTheFourStates)
{
    // Names are cut at commas and stripped of white space. A missing name falls back to the first,
    // so "a,b" gives a, b, a, a. A name that is present but empty stays empty, as in "a,,c", and a
    // fifth is dropped.
    const struct
    {
        QString text;
        QStringList states;
    } cases[] = {
        {" a , b ,\tc\n", {"a", "b", "c", "a"}},
        {"a,b", {"a", "b", "a", "a"}},
        {"one", {"one", "one", "one", "one"}},
        {"a,b,c,d,e", {"a", "b", "c", "d"}},
        {"", {"", "", "", ""}},
        {"a,,c", {"a", "", "c", "a"}},
    };
    for (const auto& c : cases) {
        const std::optional<UIStyle> style = UIStyle::styleWithSlice(c.text);
        // Fatal, because the style is dereferenced in the next lines.
        ASSERT_TRUE(style) << c.text.toStdString();
        EXPECT_EQ(states(*style), c.states) << c.text.toStdString();
        EXPECT_EQ(style->drawMode(), 0);
    }
    // A null text gives no style at all, whereas the empty text in the table above gives a style
    // with four empty names.
    EXPECT_FALSE(UIStyle::styleWithSlice(QString()));
    EXPECT_FALSE(UIStyle::styleWithSlice(QString(), QColor(Qt::red)));
    EXPECT_FALSE(UIStyle::styleWithSlice(QString(), "title", "tip"));
}

TEST(UIStyle, TitleToolTipAndColourAreKeptAsGiven)
{
    const auto titled = UIStyle::styleWithSliceStringValue("a", "Burn");
    EXPECT_EQ(titled->stringValue(), "Burn");
    // QString's == takes null and empty for equal, so isNull() is needed to tell a tool tip that
    // was not given from one given as "".
    EXPECT_TRUE(titled->toolTip().isNull());
    const auto tipped = UIStyle::styleWithSliceToolTip("a", "");
    EXPECT_TRUE(tipped->stringValue().isNull());
    EXPECT_FALSE(tipped->toolTip().isNull());
    EXPECT_EQ(UIStyle::styleWithSlice("a", QColor(Qt::red))->textColor(), QColor(Qt::red));
    EXPECT_FALSE(UIStyle::styleWithSlice("a")->textColor());

    // An empty array still yields a style, whose names are null.
    EXPECT_TRUE(UIStyle::styleWithSliceArray({}).normalSlice().isNull());
    EXPECT_TRUE(UIStyle::styleWithSliceArray({}).disableSlice().isNull());
    // The null third name ends the list: the fourth is not used, and both down and disabled fall
    // back to "n".
    EXPECT_EQ(states(UIStyle::styleWithSliceNames("n", "h", QString(), "ignored")),
              QStringList({"n", "h", "n", "n"}));
}

TEST(UIManager, HoverButtonThemeCarriesTheStyleInOrder)
{
    std::optional<UIStyle> style = UIStyle::styleWithSlice("n, h", "Title", "Tip");
    style->setTextColor(QColor(Qt::white));
    // Differs from the 0 of a fresh style, so the check below shows that the value was carried
    // over.
    style->setDrawMode(2);
    const auto theme = UIManager::hoverButtonTheme("Slice1", style);
    ASSERT_TRUE(theme);
    EXPECT_EQ(QStringList({theme->normalSliceName, theme->hoverSliceName, theme->downSliceName,
                           theme->disableSliceName}),
              QStringList({"n", "h", "n", "n"}));
    EXPECT_EQ(theme->imageName, "Slice1");
    EXPECT_EQ(theme->drawMode, 2);
    EXPECT_EQ(theme->title, "Title");
    EXPECT_EQ(theme->toolTip, "Tip");
    EXPECT_EQ(theme->normalColor, QColor(Qt::white));

    // Neither a missing style nor a null slice text produces a theme.
    EXPECT_FALSE(UIManager::hoverButtonTheme("MainSlice", std::nullopt));
    EXPECT_FALSE(UIManager::hoverButtonThemeInMain(QString()));

    // From a slice text: one slice, title and colours left alone, tool tip emptied.
    const auto fromText = UIManager::hoverButtonThemeInMain(QStringLiteral("id2-364_"));
    ASSERT_TRUE(fromText);
    EXPECT_EQ(fromText->imageName, "MainSlice");
    EXPECT_EQ(fromText->drawMode, 0);
    EXPECT_FALSE(fromText->title);
    EXPECT_FALSE(fromText->normalColor);
    ASSERT_TRUE(fromText->toolTip);
    EXPECT_TRUE(fromText->toolTip->isEmpty());
}

TEST(PJStyles, HoverButtonTable)
{
    // 3 is a gap inside the table, and 8 is one past its last entry, 7.
    for (qint64 style : {3, 8, -1, 100}) {
        EXPECT_FALSE(pjHoverButtonStyle(style)) << style;
    }
    // Style 5 shows one picture in all four states, so its row repeats a name.
    const struct
    {
        qint64 style;
        QStringList slices;
        QColor title;
    } cases[] = {
        {0, {"id2-473_", "id2-474_", "id2-475_", "id2-476_"}, Qt::black},
        {1, {"id2-453_", "id2-454_", "id2-455_", "id2-456_"}, Qt::white},
        {2, {"id2-460_", "id2-461_", "id2-462_", "id2-463_"}, Qt::black},
        {4, {"id2-751_", "id2-752_", "id2-753_", "id2-754_"}, Qt::black},
        {5, {"id2-748_", "id2-748_", "id2-748_", "id2-748_"}, Qt::black},
        {6, {"id2-479_", "id2-480_", "id2-481_", "id2-482_"}, Qt::white},
        {7, {"id2-484_", "id2-485_", "id2-486_", "id2-487_"}, Qt::white},
    };
    for (const auto& c : cases) {
        const auto style = pjHoverButtonStyle(c.style);
        ASSERT_TRUE(style) << c.style;
        EXPECT_EQ(style->drawMode, 1);
        EXPECT_EQ(style->imageName, "MainSlice");
        EXPECT_EQ(QStringList({style->normal, style->hover, style->down, style->disabled}), c.slices);
        EXPECT_EQ(style->titleColor, c.title) << c.style;
    }
    // Returned by value, as this style takes no number that could be unknown. Unlike the table's
    // styles it has draw mode 0 and leaves the title colour unset.
    const PJHoverButtonStyle browse = pjPathSeleteButtonStyle();
    EXPECT_EQ(browse.drawMode, 0);
    EXPECT_EQ(QStringList({browse.normal, browse.hover, browse.down, browse.disabled}),
              QStringList({"id2-364_", "id2-365_", "id2-366_", "id2-367_"}));
    EXPECT_FALSE(browse.titleColor);
}

TEST(PJStyles, CheckPullDownTextFieldAndSliderTables)
{
    // Lists on before off for each state, and the expected lists have to follow the same order.
    const auto pictures = [](const PJCheckButtonStyle& s) {
        return QStringList({s.normalOn, s.normalOff, s.hoverOn, s.hoverOff, s.alterOn, s.alterOff,
                            s.disableOn, s.disableOff});
    };
    EXPECT_EQ(pictures(pjCheckButtonStyle(3)), QStringList({"id2-425_", "id2-417_", "id2-426_", "id2-418_",
                                                            "id2-427_", "id2-419_", "id2-428_", "id2-420_"}));
    // An unknown number gives a default look here, not an empty result as in the hover button
    // table. Callers therefore get a usable style for any of these.
    for (qint64 other : {0, 8, -1}) {
        EXPECT_EQ(pictures(pjCheckButtonStyle(other)),
                  QStringList({"id2-435_", "id2-446_", "id2-436_", "id2-447_", "id2-437_", "id2-448_",
                               "id2-438_", "id2-449_"}))
            << other;
        EXPECT_EQ(pjCheckButtonStyle(other).titleColor, QColor(Qt::black));
    }

    const auto pullDown = pjPullDownButtonCellStyle(1);
    ASSERT_TRUE(pullDown);
    EXPECT_EQ(pullDown->iconStyle, 0);
    EXPECT_EQ(pullDown->drawMode, 1);
    EXPECT_EQ(QStringList({pullDown->normalBackground, pullDown->highlightBackground,
                           pullDown->hoveredBackground, pullDown->disabledBackground}),
              QStringList({"id2-319_", "id2-320_", "id2-321_", "id2-322_"}));
    EXPECT_EQ(pullDown->normalTitleColor.rgba(), qRgba(49, 49, 49, 255));
    EXPECT_EQ(pjPullDownButtonCellStyle(0)->normalBackground, "id2-307_");

    // Both text field styles share one background slice.
    EXPECT_EQ(pjTextFieldCellStyle(0)->backgroundSlice, "id2-337_");
    EXPECT_EQ(pjTextFieldCellStyle(1)->backgroundSlice, "id2-337_");
    EXPECT_EQ(pjSliderStyle(1)->filledTrack, "id2-643_");
    EXPECT_EQ(pjSliderStyle(0)->knob, "id2-660_");
    // These three tables have entries for 0 and 1, and the numbers tried here give no style.
    for (qint32 other : {2, 3, 8, -1}) {
        EXPECT_FALSE(pjPullDownButtonCellStyle(other)) << other;
        EXPECT_FALSE(pjTextFieldCellStyle(other)) << other;
        EXPECT_FALSE(pjSliderStyle(other)) << other;
    }
}

TEST(PJStyles, EveryTableSliceResolvesInTheBundlesArtwork)
{
    QStringList names;
    // Runs from one below to one above the hover table's numbers, 0 to 7. Numbers without an entry
    // are passed over by the if statements, while the check button style needs no such test.
    for (qint64 style = -1; style <= 8; ++style) {
        if (const auto s = pjHoverButtonStyle(style))
            names << s->normal << s->hover << s->down << s->disabled;
        const PJCheckButtonStyle c = pjCheckButtonStyle(style);
        names << c.normalOn << c.normalOff << c.hoverOn << c.hoverOff << c.alterOn << c.alterOff
              << c.disableOn << c.disableOff;
        if (const auto p = pjPullDownButtonCellStyle(style))
            names << p->normalBackground << p->highlightBackground << p->hoveredBackground
                  << p->disabledBackground;
        if (const auto t = pjTextFieldCellStyle(style))
            names << t->backgroundSlice;
        if (const auto s = pjSliderStyle(qint32(style)))
            names << s->track << s->filledTrack << s->knob << s->focusedKnob;
    }
    const PJHoverButtonStyle browse = pjPathSeleteButtonStyle();
    names << browse.normal << browse.hover << browse.down << browse.disabled;
    // Several styles share slices, for example id2-748_, which fills four states of style 5.
    // Without this a missing one would be reported once for each use.
    names.removeDuplicates();
    // as_const keeps the loop from detaching the Qt container. A null picture means that a table
    // names a slice the main artwork did not deliver.
    for (const QString& name : std::as_const(names))
        EXPECT_FALSE(UIManager::sliceNamedInMain(name).isNull()) << name.toStdString();
}
