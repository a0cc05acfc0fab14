/*
 * Drives a pull-down button, its menu and the cell that paints it, and checks the chosen entry,
 * the title, what assistive tools read and the drawn pixels. The model tests attach a small tagged
 * menu first, because look-ups and selections on the button are answered from that menu. The menu
 * tests trigger the QMenu actions made from the entries, so a choice travels from action to entry
 * to button title. The window tests wait for exposure before they send input or read global
 * positions. The cell tests need no widget: they set slice names and state, then read rectangles
 * or compare rendered images.
 */
#include "ButtonsSupport.h"

#include "Brindle/Brindle.h"
#include "Foundation/MGPullDownButton.h"
#include "Foundation/ThemeManager.h"
#include "Foundation/UIManager.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <cstdint>

using namespace ButtonsSupport;

namespace {

// The one answer for a failed look-up, whether an index or a tag was asked for. An entry whose own
// tag had this value could not be told from a miss.
constexpr qint64 notFound = INT64_MAX;

// Records how often the title notice arrives and what the latest one carried. The button is handed
// this object's address, so the object has to exist for as long as it is set as the delegate.
struct CountingDelegate : MGPullDownButtonDelegate
{
    int notices = 0;
    Host::Notification last;
    void titleDidChange(const Host::Notification& notification) override
    {
        ++notices;
        last = notification;
    }
};

// A menu of entries with tags 10, 20, 30, ... in title order.
std::shared_ptr<StyledMenu> menuOf(const QStringList& titles)
{
    auto menu = std::make_shared<StyledMenu>();
    // The entry at index i gets tag 10 * (i + 1), so tag 30 belongs to index 2. Tags and indexes
    // do not coincide, which lets a test notice if one is used for the other.
    qint64 tag = 10;
    for (const QString& title : titles) {
        auto item = StyledMenuItem::itemWithTitle(title);
        item->setTag(tag);
        tag += 10;
        menu->addItem(item);
    }
    return menu;
}

} // namespace

TEST(PullDownModel, WithoutAMenuEveryLookUpFindsNothing)
{
    MGPullDownButton button;
    // With no menu there is nowhere to put an entry. The count of 0 below shows that these calls
    // are dropped and do not create a menu on the quiet.
    button.addItemWithTitle("ignored");
    button.insertItemWithTitle("ignored", 0);
    button.removeItemAtIndex(0);
    EXPECT_EQ(button.numberOfItems(), 0);
    EXPECT_TRUE(button.itemArray().isEmpty());
    EXPECT_EQ(button.itemAtIndex(0), nullptr);
    EXPECT_EQ(button.lastItem(), nullptr);
    EXPECT_EQ(button.indexOfItemWithTitle("ignored"), notFound);
    EXPECT_EQ(button.indexOfItemWithTag(0), notFound);
    EXPECT_EQ(button.indexOfItem(StyledMenuItem::itemWithTitle("x")), notFound);
    EXPECT_FALSE(button.selectItemWithTag(0));
    // The tag of no choice is notFound and not 0, since 0 could be a real entry's tag.
    EXPECT_EQ(button.selectedTag(), notFound);
    EXPECT_EQ(button.indexOfSelectedItem(), notFound);
    // Null, not merely empty: this separates having no entry from having an entry with an empty
    // title.
    EXPECT_TRUE(button.titleOfSelectedItem().isNull());
    EXPECT_TRUE(button.itemTitleAtIndex(0).isNull());
}

TEST(PullDownModel, AttachingAMenuChoosesItsFirstEntryOnce)
{
    MGPullDownButton button;
    auto menu = menuOf({"DVD5", "DVD9"});
    button.setStyledMenu(menu);
    EXPECT_EQ(button.styledMenu(), menu);
    EXPECT_EQ(button.selectedItem(), menu->itemAtIndex(0));
    EXPECT_EQ(button.title(), "DVD5");
    EXPECT_EQ(button.selectedTag(), 10);

    // Moves off the first entry so that a reselection by the next call would show, as index 0
    // instead of 1.
    button.selectItemAtIndex(1);
    button.setStyledMenu(menu); // the same menu: no reselection
    EXPECT_EQ(button.indexOfSelectedItem(), 1);

    // A different menu makes the button choose afresh. This one has no first entry, so the old
    // choice and its title have to go as well.
    button.setStyledMenu(menuOf({}));
    EXPECT_EQ(button.selectedItem(), nullptr);
    EXPECT_EQ(button.title(), "");
}

TEST(PullDownModel, LookUpsAndSelectionsThatFindNothing)
{
    MGPullDownButton button;
    auto menu = menuOf({"A", "B", "C"});
    button.setStyledMenu(menu);
    // Shares its title with the first entry but is another object, so it is found only if entries
    // are compared by title instead of by identity.
    const auto foreign = StyledMenuItem::itemWithTitle("A");

    const std::pair<const char*, qint64> misses[] = {
        {"title", button.indexOfItemWithTitle("Z")},
        {"null title", button.indexOfItemWithTitle(QString())},
        {"tag", button.indexOfItemWithTag(99)},
        {"menu's tag look-up", menu->indexOfItemWithTag(-1)},
        {"foreign entry", button.indexOfItem(foreign)},
        {"no entry", button.indexOfItem(nullptr)},
    };
    for (const auto& [what, index] : misses)
        EXPECT_EQ(index, notFound) << what;
    EXPECT_EQ(button.indexOfItemWithTag(30), 2);

    // Starts from the middle entry so that a wrong move in either direction is visible. An unknown
    // tag or a foreign entry then leaves the choice alone, and only the tag call reports the miss
    // through its return value.
    button.selectItemAtIndex(1);
    EXPECT_FALSE(button.selectItemWithTag(99));
    EXPECT_EQ(button.titleOfSelectedItem(), "B");
    button.selectItem(foreign); // not in the menu
    EXPECT_EQ(button.titleOfSelectedItem(), "B");
    EXPECT_TRUE(button.selectItemWithTag(30));
    EXPECT_EQ(button.title(), "C");

    // Unlike an unknown tag, an unknown title clears the choice and empties the button's title.
    // Callers cannot treat the two kinds of miss alike.
    button.selectItemWithTitle("Z");
    EXPECT_EQ(button.selectedItem(), nullptr);
    EXPECT_EQ(button.title(), "");
    // Puts a choice back first, so the clearing done by index 3, one past the last of the three
    // entries, can be seen.
    button.selectItemWithTitle("A");
    button.selectItemAtIndex(3);
    EXPECT_EQ(button.selectedItem(), nullptr);
    EXPECT_EQ(button.indexOfSelectedItem(), notFound);
    EXPECT_EQ(button.selectedTag(), notFound);
    EXPECT_TRUE(button.itemTitleAtIndex(-1).isNull());
}

TEST(PullDownModel, AddingInsertingAndRemovingEntries)
{
    MGPullDownButton button;
    button.setStyledMenu(menuOf({"A"}));
    // Adding appends and keeps equal titles, giving A, B, A, C. Inserting at 0 makes five entries,
    // and inserting at 5, the count, appends the sixth. Index 7 and index -1 lie outside 0 to 6
    // and are dropped, not clamped to the nearest end.
    button.addItemsWithTitles({"B", "A", "C"});
    button.insertItemWithTitle("first", 0);
    button.insertItemWithTitle("last", button.numberOfItems());
    button.insertItemWithTitle("beyond", button.numberOfItems() + 1);
    button.insertItemWithTitle("before", -1);
    EXPECT_EQ(button.itemTitles(), QStringList({"first", "A", "B", "A", "C", "last"}));
    EXPECT_EQ(button.lastItem()->title(), "last");

    // Removal is one stricter than insertion: the count itself is a valid place to insert but
    // names no entry to remove.
    for (qint64 outside : {qint64(-1), button.numberOfItems(), notFound})
        button.removeItemAtIndex(outside);
    EXPECT_EQ(button.numberOfItems(), 6);

    // The null title must match nothing. The list checked after both calls lacks just the two
    // entries called A, going from six to four.
    button.removeItemWithTitle(QString());
    button.removeItemWithTitle("A"); // every entry of that title
    EXPECT_EQ(button.itemTitles(), QStringList({"first", "B", "C", "last"}));
    EXPECT_EQ(button.title(), "A"); // the chosen entry stays chosen

    // Clearing the whole menu through the button also drops the choice, even though the chosen
    // entry had already left the menu by its title.
    button.removeAllItems();
    EXPECT_EQ(button.numberOfItems(), 0);
    EXPECT_EQ(button.selectedItem(), nullptr);
    EXPECT_EQ(button.title(), "");
}

TEST(PullDownModel, TitleNoticesOnlyForAChangedTitle)
{
    MGPullDownButton button;
    CountingDelegate delegate;
    // Set before the menu, so that the title taken from the first entry is counted too.
    button.setDelegate(&delegate);
    button.setStyledMenu(menuOf({"Same", "Same", "Other"}));
    // The later counts build on this one, so the test stops here if it is wrong.
    ASSERT_EQ(delegate.notices, 1); // the first title
    EXPECT_EQ(delegate.last.name, "PullDownButtonTitleDidChangeNotification");
    EXPECT_EQ(delegate.last.object, &button);

    button.selectItemAtIndex(0); // already chosen
    // The choice really moves to index 1, but the new title equals the old one. The notice follows
    // the text of the title and not the entry, so the count stays at 1.
    button.selectItemAtIndex(1); // another entry, equal title
    button.setTitle("Same");
    EXPECT_EQ(delegate.notices, 1);
    EXPECT_EQ(button.indexOfSelectedItem(), 1);

    // Two changes of text follow, to Other by selection and to Typed by hand, which takes the
    // count from 1 to 3.
    button.selectItemAtIndex(2);
    button.setTitle("Typed");
    EXPECT_EQ(delegate.notices, 3);
    EXPECT_EQ(button.titleOfSelectedItem(), "Other"); // the title is the button's own
    button.setDelegate(nullptr);
    button.setTitle("Quiet");
    EXPECT_EQ(delegate.notices, 3);
}

// The chosen entry outlives its removal and the menu's actions; a stale menu
// action of a removed entry does nothing.
TEST(PullDownModel, RemovedChosenEntryStaysALiveSelection)
{
    MGPullDownButton button;
    auto menu = menuOf({"A", "B", "C"});
    button.setStyledMenu(menu);
    QMenu* shown = menu->menuWidget();
    ASSERT_EQ(shown->actions().size(), 3);
    // A guarded pointer, because the menu may delete the action later. It then reads as null where
    // a plain pointer would dangle.
    QPointer<QAction> staleB = shown->actions().at(1);

    button.selectItemAtIndex(1);
    // Held weakly so that the test does not keep the entry alive itself. Otherwise the checks on
    // its lifetime would prove nothing.
    std::weak_ptr<StyledMenuItem> chosen = button.selectedItem();
    button.removeItemAtIndex(1);
    EXPECT_EQ(button.numberOfItems(), 2);
    EXPECT_EQ(button.selectedItem(), chosen.lock());
    EXPECT_EQ(button.title(), "B");
    EXPECT_EQ(button.titleOfSelectedItem(), "B");
    // The tag and title are read from the held entry, while the index is searched for in the menu.
    // After removal the first two still answer and the index is notFound.
    EXPECT_EQ(button.selectedTag(), 20);
    EXPECT_EQ(button.indexOfSelectedItem(), notFound);

    // The menu widget has not been asked for since the removal, so the action made for B still
    // exists and can fire.
    ASSERT_TRUE(staleB);
    staleB->trigger();
    EXPECT_EQ(button.titleOfSelectedItem(), "B");
    EXPECT_EQ(button.indexOfSelectedItem(), notFound);

    menu->removeAllItems(); // behind the button's back
    menu->menuWidget();     // remakes the actions; the old ones go
    // The replaced actions are deleted through posted events. No event loop runs at this point, so
    // these events have to be delivered by hand before the pointer can be expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(staleB);
    ASSERT_FALSE(chosen.expired());
    EXPECT_EQ(chosen.lock()->title(), "B");
    EXPECT_EQ(button.title(), "B");
    // The menu is empty by now, so index 0 is out of range and clears the choice. With that the
    // last owner lets go, which shows that the button alone kept the entry alive.
    button.selectItemAtIndex(0);
    EXPECT_TRUE(chosen.expired());
}

TEST(PullDownMenu, ChoosingAnEntrySelectsItBeforeItsAction)
{
    MGPullDownButton button;
    auto menu = menuOf({"Fit to disc", "High Quality"});
    // Pushes High Quality from index 1 to index 2. The separator takes an index and a QMenu action
    // of its own, so positions in the entry list and in the shown menu agree.
    menu->insertItem(StyledMenuItem::separatorItem(), 1);
    QString seenByAction;
    QObject target;
    // The action notes what the button reports while it runs. It would record the earlier title if
    // the selection were made after the action. The second argument ties the action to the life of
    // that object.
    menu->itemAtIndex(2)->setAction([&](StyledMenuItem&) { seenByAction = button.titleOfSelectedItem(); },
                                    &target);
    button.setStyledMenu(menu);

    QMenu* shown = menu->menuWidget();
    ASSERT_EQ(shown->actions().size(), 3);
    EXPECT_TRUE(shown->actions().at(1)->isSeparator());
    shown->actions().at(2)->trigger();
    EXPECT_EQ(button.title(), "High Quality");
    EXPECT_EQ(seenByAction, "High Quality");

    // Index 1 is the separator, so the choice has to stay on index 2.
    menu->chooseItem(menu->itemAtIndex(1)); // a separator is never chosen
    EXPECT_EQ(button.indexOfSelectedItem(), 2);

    auto gone = std::make_unique<QObject>();
    menu->itemAtIndex(0)->setAction([&](StyledMenuItem&) { seenByAction = "ran"; }, gone.get());
    // Destroyed before the trigger on purpose. The entry is still selected, but its action is
    // skipped because the object it was tied to no longer exists, so the recorded title keeps its
    // old value.
    gone.reset();
    menu->menuWidget()->actions().at(0)->trigger();
    EXPECT_EQ(button.title(), "Fit to disc");
    EXPECT_EQ(seenByAction, "High Quality"); // its target is gone

    auto ampersand = StyledMenuItem::itemWithTitle("R&D Drive");
    menu->addItem(ampersand);
    // A single ampersand in a QAction's text marks the shortcut letter and is not shown. Doubling
    // it makes the menu show R&D Drive, while the entry keeps its plain title.
    EXPECT_EQ(menu->menuWidget()->actions().last()->text(), "R&&D Drive");
}

TEST(PullDownButton, PressReleaseAndKeysOpenTheMenuBelowAtLeastAsWide)
{
    // Pointer and keyboard ways in have to end in the same result, so each is run against a new
    // window and a new menu.
    const std::pair<const char*, std::function<void(MGPullDownButton&)>> openers[] = {
        {"click", [](MGPullDownButton& b) { QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10)); }},
        {"space", [](MGPullDownButton& b) { QTest::keyClick(&b, Qt::Key_Space); }},
        {"return", [](MGPullDownButton& b) { QTest::keyClick(&b, Qt::Key_Return); }},
        {"down", [](MGPullDownButton& b) { QTest::keyClick(&b, Qt::Key_Down); }},
    };
    for (const auto& [how, open] : openers) {
        QWidget window;
        window.resize(300, 200);
        // Owned by the window, which deletes it at the end of the round.
        auto* button = new MGPullDownButton(&window);
        button->setGeometry(20, 30, 240, 24);
        auto menu = menuOf({"a", "b"});
        button->setStyledMenu(menu);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        button->setFocus();

        // Tried while disabled first, when nothing has opened the menu yet, so an open menu here
        // could only come from this input.
        button->setEnabled(false);
        open(*button);
        EXPECT_FALSE(menu->isShown()) << how;

        button->setEnabled(true);
        sendEnter(*button);
        EXPECT_TRUE(button->mouseInside());
        open(*button);
        // Opening may need a turn of the event loop, so the state is polled with a time limit
        // instead of being read once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isShown(); })) << how;
        const QRect geometry = menu->menuWidget()->geometry();
        // The menu hangs from the button's lower left corner. In window coordinates that is (20,
        // 30 + 24), or (20, 54). The one-letter titles need little room, so the width of at least
        // 240 has to be taken from the button.
        EXPECT_EQ(geometry.topLeft(), button->mapToGlobal(QPoint(0, button->height()))) << how;
        EXPECT_GE(geometry.width(), button->width()) << how;
        menu->close();
    }
}

TEST(PullDownButton, HoverReachesTheCell)
{
    MGPullDownButton button;
    button.setStyledMenu(menuOf({"Burner A"}));
    sendEnter(button);
    EXPECT_TRUE(button.mouseInside());
    // The enter event goes to the button, which has to pass the state on to its cell, because the
    // cell decides how things are painted.
    EXPECT_TRUE(button.cell().isHovered());
    sendLeave(button);
    EXPECT_FALSE(button.cell().isHovered());
}

// A screen reader hears the label beside the pull-down as its name and the
// chosen entry as its value (also its text, where AT-SPI reads a combo box's
// choice); choosing another entry changes the value, never the name.
TEST(PullDownButton, TheLabelNamesItAndTheChoiceIsItsValue)
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("TV &Standard:"), &window);
    auto* button = new MGPullDownButton(&window);
    button->setStyledMenu(menuOf({"NTSC", "PAL"}));
    // One interface is kept and read again after each change, so names and values have to be
    // worked out at the time of reading. The sources are added from weakest to strongest: tool
    // tip, then label, then explicit accessible name. In the reverse order a stronger source would
    // hide the weaker ones.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::ComboBox);
    // Empty although NTSC is already chosen: the choice must not stand in for a missing name.
    EXPECT_EQ(access->text(QAccessible::Name), "");
    button->setToolTip(QStringLiteral("The television standard"));
    EXPECT_EQ(access->text(QAccessible::Name), "The television standard");
    label->setBuddy(button);
    // The shortcut ampersand and the closing colon are taken off, turning "TV &Standard:" into "TV
    // Standard".
    EXPECT_EQ(access->text(QAccessible::Name), "TV Standard");
    button->setAccessibleName(QStringLiteral("TV system"));
    EXPECT_EQ(access->text(QAccessible::Name), "TV system");

    EXPECT_EQ(access->text(QAccessible::Value), "NTSC");
    button->selectItemWithTag(20);
    EXPECT_EQ(access->text(QAccessible::Name), "TV system");
    EXPECT_EQ(access->text(QAccessible::Value), "PAL");
    QAccessibleTextInterface* text = access->textInterface();
    ASSERT_NE(text, nullptr);
    // An end of -1 reads to the end of the text. Otherwise the end is exclusive, so 1 to 2 of PAL
    // gives the single letter A.
    EXPECT_EQ(text->text(0, -1), "PAL");
    EXPECT_EQ(text->characterCount(), 3);
    EXPECT_EQ(text->text(1, 2), "A");
    // Past the two entries, so the choice is cleared. The value becomes empty while the name
    // stays.
    button->selectItemAtIndex(5);
    EXPECT_EQ(access->text(QAccessible::Value), "");
    EXPECT_EQ(access->text(QAccessible::Name), "TV system");
}

TEST(PullDownButton, PressAndShowMenuOpenTheMenuWhenEnabled)
{
    QWidget window;
    auto* button = new MGPullDownButton(&window);
    const std::shared_ptr<StyledMenu> menu = menuOf({"DVD5", "DVD9"});
    button->setStyledMenu(menu);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
    QAccessibleActionInterface* actions = access->actionInterface();
    ASSERT_NE(actions, nullptr);
    for (const QString& action : {QAccessibleActionInterface::pressAction(),
                                  QAccessibleActionInterface::showMenuAction()}) {
        EXPECT_TRUE(actions->actionNames().contains(action)) << action.toStdString();
        // Depends on the close at the end of the previous round; the state has to follow the menu
        // in both directions.
        EXPECT_FALSE(access->state().expanded);
        actions->doAction(action);
        // Read straight after the call, without waiting. The action must therefore open the menu
        // and return, since a nested menu loop would hold the test here.
        EXPECT_TRUE(menu->isShown()) << action.toStdString();
        EXPECT_TRUE(access->state().expanded);
        menu->close();
    }
    button->setEnabled(false);
    // A disabled button neither offers the action nor obeys it when it is requested anyway, so
    // both are checked.
    EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(menu->isShown());
}

// The platform's combo box is named and valued the same way.
TEST(PullDownButton, APlatformComboBoxIsNamedByItsLabelToo)
{
    QWidget window;
    MGPullDownButton installs(&window); // the toolkit's controls install the interfaces
    auto* label = new QLabel(QStringLiteral("Finish action:"), &window);
    auto* box = new QComboBox(&window);
    box->addItems({QStringLiteral("Sound Remind"), QStringLiteral("Do nothing")});
    // Asked for only after a toolkit button exists. Qt keeps the interface it makes for an object,
    // so an earlier query could hold on to the platform's own.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::ComboBox);
    EXPECT_EQ(access->text(QAccessible::Name), "Sound Remind"); // unlabelled: as the platform names it
    label->setBuddy(box);
    EXPECT_EQ(access->text(QAccessible::Name), "Finish action");
    box->setCurrentIndex(1);
    EXPECT_EQ(access->text(QAccessible::Name), "Finish action");
    EXPECT_EQ(access->text(QAccessible::Value), "Do nothing");
    ASSERT_NE(access->textInterface(), nullptr);
    EXPECT_EQ(access->textInterface()->text(0, -1), "Do nothing");
    EXPECT_TRUE(access->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));

    auto* editable = new QComboBox(&window);
    // Made editable before the interface is first requested, because that is when the kind of
    // interface is decided.
    editable->setEditable(true);
    // A label has one buddy at a time, so this takes the name away from the first box, whose
    // checks therefore come earlier.
    label->setBuddy(editable);
    // An editable box keeps the platform's interface: its field is its value.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(editable)->textInterface(), nullptr);
}

namespace {

// What a cell holds after an icon style is applied over stored names. A value of "own", or one
// starting with "o", is the stored one, so seeing it in a row means that the style leaves that
// field alone.
struct StyleRow
{
    qint64 style;
    const char* image;
    const char* normalIcon;
    const char* hoveredIcon;
    const char* highlightIcon;
    const char* backgrounds[4]; // normal, hovered, pressed, disabled
    const char* arrows[4];
    qint64 drawMode;
};

} // namespace

TEST(PullDownCell, IconStylesReplaceTheStoredNames)
{
    // Styles 1 to 3 replace only the normal and highlight icons. Style 4 also takes over the image
    // name, gives the hovered icon the stored normal one and sets draw mode 2. Style 5 leaves the
    // disabled background and arrow as stored.
    const StyleRow rows[] = {
        {0, "own", "oNI", "oHI", "oPI", {"oNB", "oHB", "oPB", "oDB"}, {"oNA", "oHA", "oPA", "oDA"}, 0},
        {1,
         "own",
         "device-186_",
         "oHI",
         "device-186189_",
         {"oNB", "oHB", "oPB", "oDB"},
         {"oNA", "oHA", "oPA", "oDA"},
         0},
        {2,
         "own",
         "device-186184_",
         "oHI",
         "device-186190_",
         {"oNB", "oHB", "oPB", "oDB"},
         {"oNA", "oHA", "oPA", "oDA"},
         0},
        {3,
         "own",
         "device-186185_",
         "oHI",
         "device-186191_",
         {"oNB", "oHB", "oPB", "oDB"},
         {"oNA", "oHA", "oPA", "oDA"},
         0},
        {4,
         "MainSlice",
         "oNI",
         "oNI",
         "oPI",
         {"Slice-picture-613_", "Slice-picture-613_", "Slice-picture-615_", "Slice-picture-613_"},
         {"Slice-picture-296_", "Slice-picture-296_", "Slice-PullDownArrow02", "Slice-PullDownArrow03"},
         2},
        {5,
         "own",
         "oNI",
         "oHI",
         "oPI",
         {"Screen-Recorder-152_", "PullDownBtn_Hover", "PullDownBtn_Hover", "oDB"},
         {"Screen-Recorder-154_", "Screen-Recorder-154_", "Screen-Recorder-154_", "oDA"},
         2},
    };
    for (const StyleRow& row : rows) {
        MGPullDownButtonCell cell;
        cell.setImageName("own");
        cell.setDrawMode(0);
        cell.setNormalIconSliceName("oNI");
        cell.setHoveredIconSliceName("oHI");
        cell.setHighlightIconSliceName("oPI");
        cell.setDisabledIconSliceName("oDI");
        cell.setNormalBGImageSliceName("oNB");
        cell.setHoveredBGImageSliceName("oHB");
        cell.setHighlightBGImageSliceName("oPB");
        cell.setDisabledBGImageSliceName("oDB");
        cell.setNormalArrowSliceName("oNA");
        cell.setHoveredArrowSliceName("oHA");
        cell.setHighlightArrowSliceName("oPA");
        cell.setDisabledArrowSliceName("oDA");
        // Comes after the setters, because they would otherwise overwrite the names the style has
        // put in.
        cell.setIconStyleLink(row.style);
        SCOPED_TRACE(row.style);
        EXPECT_EQ(cell.imageName(), row.image);
        EXPECT_EQ(cell.normalIconSliceName(), row.normalIcon);
        EXPECT_EQ(cell.hoveredIconSliceName(), row.hoveredIcon);
        EXPECT_EQ(cell.highlightIconSliceName(), row.highlightIcon);
        // Has no column in the table, since it stays as stored for each of the six styles.
        EXPECT_EQ(cell.disabledIconSliceName(), "oDI");
        EXPECT_EQ(cell.normalBGImageSliceName(), row.backgrounds[0]);
        EXPECT_EQ(cell.hoveredBGImageSliceName(), row.backgrounds[1]);
        EXPECT_EQ(cell.highlightBGImageSliceName(), row.backgrounds[2]);
        EXPECT_EQ(cell.disabledBGImageSliceName(), row.backgrounds[3]);
        EXPECT_EQ(cell.normalArrowSliceName(), row.arrows[0]);
        EXPECT_EQ(cell.hoveredArrowSliceName(), row.arrows[1]);
        EXPECT_EQ(cell.highlightArrowSliceName(), row.arrows[2]);
        EXPECT_EQ(cell.disabledArrowSliceName(), row.arrows[3]);
        EXPECT_EQ(cell.drawMode(), row.drawMode);
    }

    MGPullDownButtonCell fresh;
    EXPECT_EQ(fresh.iconStyle(), 4);
    EXPECT_TRUE(fresh.showArrow());
    // This setter leaves draw mode 1 for style 0, whereas setIconStyleLink(0) kept the stored mode
    // 0 in the table above. The two are not interchangeable.
    fresh.setIconStyle(0);
    EXPECT_EQ(fresh.drawMode(), 1);
}

TEST(PullDownCell, NumberedLooksAndTitleColours)
{
    MGPullDownButtonCell cell;
    cell.setPJButtonCellStyle(1);
    EXPECT_EQ(cell.iconStyle(), 0);
    EXPECT_EQ(cell.drawMode(), 1);
    EXPECT_EQ(cell.imageName(), "MainSlice");
    EXPECT_EQ(cell.normalBGImageSliceName(), "id2-319_");
    EXPECT_EQ(cell.highlightBGImageSliceName(), "id2-320_");
    EXPECT_EQ(cell.hoveredBGImageSliceName(), "id2-321_");
    EXPECT_EQ(cell.disabledBGImageSliceName(), "id2-322_");
    EXPECT_EQ(cell.currentTitleColor(), QColor(49, 49, 49));
    // A number without a look of its own leaves the names from look 1 in place.
    cell.setPJButtonCellStyle(7);
    EXPECT_EQ(cell.normalBGImageSliceName(), "id2-319_");

    const QColor theme = ThemeManager::share().defaultTheme()->textFieldColor();
    // Pins the theme colour before it serves as an expected value below.
    ASSERT_EQ(theme, QColor(177, 177, 177));
    MGPullDownButtonCell colours;
    colours.setTitleColor(QColor(Qt::red));
    colours.setHighlightTitleColor(QColor(Qt::green));
    // Only the normal and highlight colours are set. Hovering therefore falls back to the normal
    // red, pressing wins over hovering, and being disabled wins over pressing and takes the
    // theme's colour.
    struct
    {
        bool enabled, pressed, hovered;
        QColor expected;
    } const cases[] = {
        {true, false, false, Qt::red},
        {true, false, true, Qt::red},
        {true, true, true, Qt::green},
        {false, true, false, theme}, // no disabled colour
    };
    for (const auto& c : cases) {
        colours.setEnabled(c.enabled);
        colours.setHighlighted(c.pressed);
        colours.setHovered(c.hovered);
        EXPECT_EQ(colours.currentTitleColor(), c.expected) << c.enabled << c.pressed << c.hovered;
    }
}

TEST(PullDownCell, ComponentRectangles)
{
    MGPullDownButtonCell cell;
    // A new cell starts in style 4, which brings its own slice names. Style 0 is set first so that
    // the names given next are the ones measured.
    cell.setIconStyle(0);
    cell.setImageName(testImageName());
    cell.setNormalIconSliceName("icon");
    cell.setNormalArrowSliceName("icon2"); // 8 x 8 each
    const QRectF frame(0, 0, 120, 24);
    // The icon sits 8 from the left and is centred: (24 - 8) / 2 = 8. The arrow starts at 120 - 8
    // - 5 = 107. The title area begins 2 after the icon, at 18, and ends 2 before the arrow, at
    // 105, hence a width of 87.
    EXPECT_EQ(cell.frameForComponents(0, frame), QRectF(8, 8, 8, 8));
    EXPECT_EQ(cell.frameForComponents(1, frame), QRectF(107, 8, 8, 8));
    EXPECT_EQ(cell.frameForComponents(2, frame), QRectF(18, 0, 87, 24));
    EXPECT_EQ(cell.frameForComponents(3, frame), QRectF());
    // The drawn title ends wa + 13 short of the right edge.
    EXPECT_EQ(cell.titleDrawRect(frame).right(), 120 - 8 - 13);

    cell.setShowArrow(false);
    // A hidden arrow has no width and lies on the right edge, and the drawn title gains 13, ending
    // at 112 instead of 99.
    EXPECT_EQ(cell.frameForComponents(1, frame).x(), 120);
    EXPECT_EQ(cell.titleDrawRect(frame).right(), 120 - 8);

    cell.setNormalIconSliceName("no such slice");
    // An unknown slice measures 0 by 0, so its centred top is 24 / 2 = 12, and the title moves
    // left to 8 + 0 + 2 = 10.
    EXPECT_EQ(cell.frameForComponents(0, frame), QRectF(8, 12, 0, 0));
    EXPECT_EQ(cell.frameForComponents(2, frame).x(), 10);
}

namespace {

// Paints the cell alone on a blank canvas, so that a pixel that differs from the canvas comes from
// the cell.
QImage drawn(const MGPullDownButtonCell& cell, const QSize& size)
{
    QImage image = canvas(size.width(), size.height());
    QPainter painter(&image);
    cell.drawWithFrame(painter, QRectF(QPointF(), size), CellView{false, double(size.height())});
    return image;
}

// Builds the expected picture from the same slices, so the comparison does not depend on what the
// artwork looks like.
QImage nineParts(const QString& slice, const QSize& size)
{
    QImage image = canvas(size.width(), size.height());
    QPainter painter(&image);
    SliceAssistant::draw9PartImage(&painter, QRectF(QPointF(), size), slice, "MainSlice");
    return image;
}

} // namespace

TEST(PullDownCell, StyleFourDrawsNinePartsFromMainSliceWhateverIsStored)
{
    const QSize size(150, 30);
    MGPullDownButtonCell cell;
    // Stores an image name and a draw mode that style 4 has to ignore. The arrow is turned off so
    // that the background can be compared exactly.
    cell.setImageName(testImageName());
    cell.setDrawMode(0);
    cell.setShowArrow(false);
    cell.setIconOnly(true);
    UIManager::initialize(); // the application's slice files, for the expected pictures
    const QImage normal = nineParts("Slice-picture-613_", size);
    // Without the artwork both pictures would be blank and equal, and the comparison below would
    // pass without showing anything.
    ASSERT_NE(normal, canvas(size.width(), size.height())) << "MainSlice art missing";
    EXPECT_EQ(drawn(cell, size), normal);
    cell.setHighlighted(true);
    EXPECT_EQ(drawn(cell, size), nineParts("Slice-picture-615_", size));
}

TEST(PullDownCell, DrawsIconArrowAndTitleWhereTheyBelong)
{
    MGPullDownButtonCell cell;
    cell.setIconStyle(0);
    cell.setImageName(testImageName());
    cell.setNormalBGImageSliceName("normal");
    cell.setNormalIconSliceName("icon");
    cell.setNormalArrowSliceName("icon2");
    cell.setDrawMode(0);
    cell.setTitle("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"); // truncated, never past the arrow
    const QImage image = drawn(cell, QSize(120, 24));
    // Probes the background near the corner, then the middle of the icon at 8 to 16 and the middle
    // of the arrow at 107 to 115.
    EXPECT_TRUE(near(image.pixelColor(2, 2), normalColor()));
    EXPECT_TRUE(near(image.pixelColor(12, 12), iconColor()));
    EXPECT_TRUE(near(image.pixelColor(111, 12), QColor(Qt::white)));
    bool titleDrawn = false;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // Picks out title pixels by colour. The white arrow drops out because its blue is 255,
            // and the background and icon have to drop out too, or pixels left of 18 would break
            // the lower bound.
            if (image.pixelColor(x, y).red() > 100 && image.pixelColor(x, y).blue() < 240) {
                titleDrawn = true;
                EXPECT_GE(x, 18);
                EXPECT_LE(x, 99) << "the title runs into the arrow";
            }
        }
    }
    // The bounds in the loop hold trivially if no title pixel is found, so this makes sure there
    // was one.
    EXPECT_TRUE(titleDrawn);
}

TEST(PullDownCell, DisabledTitleInTheThemeColourAtHalfOpacity)
{
    MGPullDownButtonCell cell;
    cell.setIconStyle(0);
    cell.setShowArrow(false);
    cell.setEnabled(false);
    cell.setTitle("MMMM");
    const QImage image = drawn(cell, QSize(100, 24)).convertToFormat(QImage::Format_ARGB32);
    int strongest = 0;
    QColor colour;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // Glyph edges are blended and fainter. The pixel with the greatest alpha is the one
            // nearest to full coverage, so it shows the text's real opacity and colour.
            if (image.pixelColor(x, y).alpha() > strongest) {
                strongest = image.pixelColor(x, y).alpha();
                colour = image.pixelColor(x, y);
            }
        }
    }
    // Half of 255 is 127.5, and the margin allows for rounding in the blending.
    EXPECT_NEAR(strongest, 128, 3);
    // The colour is rebuilt without its alpha, so the halved opacity does not count as a
    // difference in colour.
    EXPECT_TRUE(near(QColor(colour.red(), colour.green(), colour.blue()), QColor(177, 177, 177), 4))
        << colour.name().toStdString();
}
