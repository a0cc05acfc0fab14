// The template news window: how its modal run ends, what Learn More opens,
// and when the notice is due.

#include "TemplateFixtures.h"

#include "BrennowCode/PremiumTemplateWndCtrl.h"
#include "BrennowCode/TemplateManager.h"

#include "Foundation/MGHoverButton.h"
#include "Host/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

using namespace TemplateFixtures;

// Each case runs a new controller modally, ends it in one way, and compares the result and the
// opened addresses with the table.
TEST(PremiumTemplateWnd, EveryWayOutEndsWithZeroAndOnlyHttpsPagesOpen)
{
    const QString page = QStringLiteral("https://example.org/templates");
    const struct
    {
        const char* name;
        QString link;
        std::function<void(PremiumTemplateWndCtrl&)> act;
        QStringList opened;
    } cases[] = {
        {"Learn More", page, [](PremiumTemplateWndCtrl& c) { c.btnMore()->click(); }, {page}},
        {"close button", page, [](PremiumTemplateWndCtrl& c) { c.window()->close(); }, {}},
        {"Escape",
         page,
         [](PremiumTemplateWndCtrl& c) {
             // The key goes straight to the window, so the case does not depend on which widget
             // has the focus.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(c.window(), &escape);
         },
         {}},
        {"Learn More of a plain http page",
         QStringLiteral("http://example.org/"),
         [](PremiumTemplateWndCtrl& c) { c.clickMore(); },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PremiumTemplateWndCtrl ctrl;
        QStringList opened;
        // Stands in for the desktop, so no browser starts. Returning true reports the page as
        // opened.
        ctrl.setOpener([&opened](const QString& address) {
            opened.append(address);
            return true;
        });
        ctrl.setMoreLink(c.link);
        // runModal blocks, so the action is queued beforehand and fires inside its event loop. An
        // action that failed to end the run would leave the test hanging here.
        QTimer::singleShot(0, ctrl.window(), [&] { c.act(ctrl); });
        EXPECT_EQ(ctrl.runModal(nullptr), 0);
        EXPECT_FALSE(ctrl.window()->isVisible());
        EXPECT_EQ(opened, c.opened);
    }
}

TEST(PremiumTemplateWnd, LearnMoreShowsOnlyForAnHttpsPage)
{
    PremiumTemplateWndCtrl shipped;
    EXPECT_TRUE(shipped.moreLink().isEmpty());
    // isHidden reads the button's own hidden state, so the window need not be shown for these
    // checks.
    EXPECT_TRUE(shipped.btnMore()->isHidden());
    EXPECT_FALSE(shipped.lblNote()->text().isEmpty());
    shipped.setMoreLink(QStringLiteral("file:///etc/passwd"));
    EXPECT_TRUE(shipped.btnMore()->isHidden());
    shipped.setMoreLink(QStringLiteral("https://example.org/"));
    EXPECT_FALSE(shipped.btnMore()->isHidden());
    EXPECT_EQ(shipped.btnMore()->accessibleName(), QStringLiteral("Learn More"));
}

TEST(PremiumTemplateWnd, TheNoticeIsDueOncePerCatalogueVersionThatBroughtTemplates)
{
    // The key lives in the shared defaults, so a value left by an earlier run would make the first
    // step fail.
    Host::UserDefaults::standardUserDefaults().removeObjectForKey(
        QStringLiteral("PremiumTemplateShownVersion"));
    const struct
    {
        const char* version;
        bool withTemplates;
        bool due;
    } steps[] = {
        {"1", true, true}, {"1", true, false}, {"2", false, false}, {"2", true, true}, {"2", true, false},
    };
    int index = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(index);
        // Each step gets its own folders, so only the shared defaults carry over from one step to
        // the next.
        const Tree tree = makeTree(QStringLiteral("news-%1").arg(index++));
        QVariantList list;
        if (step.withTemplates) {
            Host::Dictionary entry = announcement(QStringLiteral("Fresh"), QStringLiteral("Extra"));
            entry.setValue(QStringLiteral("thumbnail"), QStringLiteral("Fresh.png"));
            writePicture(tree.userTemplates() + QStringLiteral("/Fresh.png"));
            list.append(QVariant::fromValue(entry));
        }
        writePlist(tree.user5x() + QStringLiteral("/ExtraTemplate.plist"),
                   QVariantMap{{QStringLiteral("Version"), QLatin1String(step.version)},
                               {QStringLiteral("Templates"), list}});
        const TemplateManager manager(tree.folders);
        // No window is shown between the steps, so asking is enough to use the notice up. A second
        // call for the same step would give a different answer.
        EXPECT_EQ(PremiumTemplateWndCtrl::shouldShow(manager), step.due);
    }
}
