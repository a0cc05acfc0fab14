/*
 * Checks the process-wide table of themes: what an unregistered key gives, how a theme is stored
 * and found again, and that reads stay valid while other threads write. The manager is a single
 * shared object, so a theme stored by one test is still there for the next; each test therefore
 * works with keys of its own.
 */
#include "Foundation/ThemeManager.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <vector>

namespace {

// The order has to match the expected list in the first test, which is compared position by
// position.
QList<QColor> colours(const Theme& theme)
{
    return {theme.headerBackgroundColor(),
            theme.toolBarSelectedColor(),
            theme.hoverButtonStrokeNormalTextColor(),
            theme.hoverButtonStrokeOverTextColor(),
            theme.hoverButtonStrokeDownTextColor(),
            theme.hoverButtonStrokeDisableTextColor(),
            theme.hoverButtonFillNormalTextColor(),
            theme.hoverButtonFillOverTextColor(),
            theme.hoverButtonFillDownTextColor(),
            theme.hoverButtonFillDisableTextColor(),
            theme.textFieldColor(),
            theme.textFieldHighlightColor()};
}

} // namespace

TEST(ThemeManager, UnknownKeyAndDefaultThemeGiveTheDefaultColours)
{
    ThemeManager& manager = ThemeManager::share();
    EXPECT_EQ(&manager, &ThemeManager::share());
    const auto theme = manager.defaultTheme();
    ASSERT_TRUE(theme);
    // Shared pointers compare by address, so this asks for the very same object, not merely equal
    // colours.
    EXPECT_EQ(manager.themeForKey("never-registered"), theme);
    EXPECT_EQ(manager.themeForKey(QString()), theme);
    EXPECT_EQ(manager.themeForKey("defaultTheme"), theme);

    const QList<QRgb> expected = {qRgb(255, 255, 255), qRgb(51, 213, 87),   qRgb(218, 218, 218),
                                  qRgb(218, 218, 218), qRgb(47, 43, 44),    qRgb(169, 168, 168),
                                  qRgb(218, 218, 218), qRgb(218, 218, 218), qRgb(47, 43, 44),
                                  qRgb(169, 168, 168), qRgb(177, 177, 177), qRgb(249, 116, 95)};
    QList<QRgb> actual;
    for (const QColor& colour : colours(*theme)) {
        EXPECT_EQ(colour.spec(), QColor::Rgb);
        actual.append(colour.rgba());
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(colours(*manager.themeForKey("never-registered")), colours(*theme));
}

TEST(ThemeManager, StoresAThemeUnderAKey)
{
    ThemeManager& manager = ThemeManager::share();
    const auto dark = std::make_shared<const Theme>();
    manager.setTheme(dark, "dark");
    EXPECT_EQ(manager.themeForKey("dark"), dark);
    EXPECT_NE(manager.defaultTheme(), dark);
    manager.setTheme(nullptr, "dark"); // stores nothing
    EXPECT_EQ(manager.themeForKey("dark"), dark);
}

TEST(ThemeManager, ConcurrentWritesAndReadsAlwaysGiveATheme)
{
    ThemeManager& manager = ThemeManager::share();
    std::atomic<int> missing{0};
    std::vector<std::unique_ptr<QThread>> threads;
    // Threads 0 and 2 write, threads 1 and 3 read the keys of the thread numbered one lower:
    // thread 3 asks for key-2-0, key-2-1 and so on. A read may come before its write, and must
    // then still give a theme.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&manager, &missing, t] {
            for (int i = 0; i < 500; ++i) {
                if (t % 2 == 0)
                    manager.setTheme(std::make_shared<const Theme>(),
                                     QStringLiteral("key-%1-%2").arg(t).arg(i));
                else if (!manager.themeForKey(QStringLiteral("key-%1-%2").arg(t - 1).arg(i)))
                    ++missing;
            }
        }));
        threads.back()->start();
    }
    // The threads use the manager and the counter by reference, and a QThread must not be
    // destroyed while it runs, so they are joined first.
    for (auto& thread : threads)
        thread->wait();
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(manager.themeForKey("key-0-499"));
}
