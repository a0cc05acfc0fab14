// The page editor's widgets driven by synthesized mouse and key events:
// selection in the disc's stacking order, editing a text and writing it
// back, deleting custom texts only, the handle drags of a text, the font box,
// and the item views on their own.

#include "BrennowCode/DVDMenuEditorViewCtrl.h"
#include "BrennowCode/MenuFontBox.h"
#include "BrennowCode/MenuItemViews.h"

#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "Lumivane/MenuTextPicture.h"
#include "Lumivane/TextAttributes.h"

#include "Foundation/MGPullDownButton.h"

#include "Host/Geometry.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <ostream>

using namespace Trennic;

// Checks what a user's clicks, drags and keys do to the editor by reading three places afterwards:
// the item views, the calls a recording delegate collected, and the dictionaries behind the page.
// The fixture shows a 640 x 360 editor in a real window, and its tests hand it a small page
// through setMenuPage before sending events. Points and frames are y up, as the editor counts
// them, while Qt's events are top down, so the click helper flips them. The MenuItemViews tests at
// the end build single views without the editor and compare rendered pixels or reported calls.
void PrintTo(const QRectF& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace {

// A negative type leaves menu_textType out altogether, as the page's template text has it; the
// custom texts here pass 0. The family is stored twice, under menu_textfontname and inside the
// attribute dictionary, and the write-back tests read both places.
Host::Dictionary editorText(const QString& text, const QRectF& rect, int type = -1, double size = 20)
{
    Host::Dictionary d = Host::Dictionary::make();
    d.setValue(menu_text, text);
    d.setValue(menu_textRect, rect);
    d.setValue(menu_textfontname, QStringLiteral("DejaVu Sans"));
    d.setValue(menu_textAttribute,
               QVariant::fromValue(
                   Lumivane::TextAttributes(QStringLiteral("DejaVu Sans"), size, Qt::white).toDictionary()));
    if (type >= 0)
        d.setValue(menu_textType, qint64(type));
    return d;
}

// The dictionaries put in stay linked to the caller's handles: tests keep a handle such as odd or
// dictionary and later read through it what the editor wrote. Copying their contents here would
// cut that link.
Host::Array editorArray(std::initializer_list<Host::Dictionary> dictionaries)
{
    Host::Array a = Host::Array::make();
    for (const auto& d : dictionaries)
        a.append(QVariant::fromValue(d));
    return a;
}

// A 640 x 360 page: a frame under a template text (they overlap at 100,
// 100), a custom text, a play button.
MenuPageRef editorPage(const QSizeF& size = {640, 360})
{
    // Both sizes get the same value, so only the ratio of page to view scales the items. At 640 x
    // 360 that is 1 and page rects equal view frames; a 720 x 405 page is shown at 640 / 720 = 8 /
    // 9. Rects are y up.
    MenuPageRef page = MenuPage::make();
    page->setBgMediaSize(size);
    page->setUiSize(size);
    Host::Dictionary frame = Host::Dictionary::make();
    frame.setValue(memn_frameRect, QRectF(60, 60, 200, 150));
    frame.setValue(menu_frameHotRect, QRectF(10, 8, 180, 130));
    page->setFrames(editorArray({frame}));
    Host::Dictionary play = Host::Dictionary::make();
    play.setValue(menu_buttonRect, QRectF(500, 10, 50, 50));
    page->setBtnPlay(play);
    // The template text spans 80 to 180 by 80 to 120, wholly inside the frame's 60 to 260 by 60 to
    // 210, so a click at (200, 180) still meets the frame alone.
    page->setTexts(editorArray({editorText(QStringLiteral("Template"), QRectF(80, 80, 100, 40))}));
    page->setCusTexts(editorArray({editorText(QStringLiteral("Mine"), QRectF(300, 200, 100, 30), 0)}));
    return page;
}

// Answers come from the public fields, which a test may change between events. Both default looks
// start empty, which means no answer. The views passed to seleteFrameChanged are kept as pointers,
// null included, because a null is how the editor reports a selection that is not a frame.
struct RecordingEditorDelegate : DVDMenuEditorDelegate
{
    bool answersBackground = true;
    std::optional<QString> defaultFamily;
    std::optional<Host::Dictionary> defaultLook;
    QStringList calls;
    QList<FrameItemView*> framesChanged;

    bool clickBackground(DVDMenuBackgroundView*) override
    {
        calls << QStringLiteral("clickBackground");
        return answersBackground;
    }
    bool seleteFrameChanged(FrameItemView* view) override
    {
        framesChanged << view;
        return true;
    }
    bool clickFrame(FrameItemView*) override
    {
        calls << QStringLiteral("clickFrame");
        return true;
    }
    bool clickPlayBtn(BtnItemView*) override
    {
        calls << QStringLiteral("clickPlayBtn");
        return true;
    }
    std::optional<QString> getTextDefaultFontNameWithTextItemView(TextItemView*) override
    {
        return defaultFamily;
    }
    std::optional<Host::Dictionary> getTextDefaultFontAttributeWithTextItemView(TextItemView*) override
    {
        return defaultLook;
    }
};

// Sends a press (and release) where a user would click: to the topmost child
// under the point, as Qt delivers it. point is y up in the editor's view.
void clickEditorAt(QWidget* view, const QPointF& point, bool twice = false)
{
    // In a 360 high view the point (600, 300) becomes (600, 60) from the top.
    const QPoint topDown = Host::flipPoint(point, view->height()).toPoint();
    // childAt passes over hidden widgets and returns null where no child lies, in which case the
    // view takes the click itself. The target is looked up once, so press, release and double
    // click all go to the same widget even if the press changes the selection.
    QWidget* target = view->childAt(topDown);
    if (!target)
        target = view;
    const QPointF local = target->mapFrom(view, QPointF(topDown));
    const QPointF global = target->mapToGlobal(local);
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (twice) {
        // Qt delivers the second press of a double click as MouseButtonDblClick in place of a
        // normal press, so the full sequence is press, release, double click, release.
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

// A drag inside one widget, from and by points of its own top-down space.
void dragWidget(QWidget* widget, const QPointF& from, const QPointF& by)
{
    // Takes global points and maps them afresh for each event. A local point worked out once would
    // go stale as soon as the first move shifts the widget, and the drag would then count that
    // shift again.
    auto send = [&](QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons) {
        // The widget moves under the mouse: map through global positions.
        const QPointF local = widget->mapFromGlobal(at);
        QMouseEvent event(type, local, at, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    };
    const QPointF start = widget->mapToGlobal(from);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The stop half way makes the widget move while the button is still down, so the final frame
    // also proves that the steps add up to by and no more.
    send(QEvent::MouseMove, start + by / 2, Qt::LeftButton);
    send(QEvent::MouseMove, start + by, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + by, Qt::NoButton);
}

void pressKey(QWidget* widget, int key)
{
    // Goes straight to the widget whatever Qt's keyboard focus is. The views' own focus mark is
    // therefore the only thing that decides whether a key takes effect in these tests.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

TextItemView* textViewNamed(const DVDMenuEditorViewCtrl& editor, const QString& text)
{
    // Compares the text in the dictionary, not the one on display, since a text view shows nothing
    // while it is being edited. Returns the first match in the order of itemViews, or null. Look
    // the view up again after a new page or a resize instead of keeping the old pointer.
    for (MenuItemViewBase* view : editor.itemViews()) {
        auto* textView = qobject_cast<TextItemView*>(view);
        if (textView && textView->userObj().string(menu_text) == text)
            return textView;
    }
    return nullptr;
}

class MenuEditorViewsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.resize(640, 360);
        m_editor = std::make_unique<DVDMenuEditorViewCtrl>(&m_window);
        m_editor->view()->setGeometry(0, 0, 640, 360);
        // isVisible() is true only when the ancestors are shown too, so the checks on the field
        // and the font box need the window on screen.
        m_window.show();
        m_editor->setDelegate(&m_delegate);
    }
    void TearDown() override { m_editor->setDelegate(nullptr); }

    // Double-clicks the text and lets the deferred step of the edit run.
    void startEditing(TextItemView* view)
    {
        // A failed ASSERT in this helper leaves only the helper; the calling test carries on with
        // its next line.
        ASSERT_NE(view, nullptr);
        clickEditorAt(m_editor->view(), view->frame().center(), true);
        // The double click only requests the edit. editingTextView is set once the event loop has
        // run, so reading the field or the box before this wait would be too early.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return m_editor->editingTextView() == view; }));
    }

    // Members are destroyed in reverse order: the editor goes first, while the delegate and the
    // window it was built on still exist.
    QWidget m_window;
    RecordingEditorDelegate m_delegate;
    std::unique_ptr<DVDMenuEditorViewCtrl> m_editor;
};

} // namespace

// Each case loads a fresh page, clicks once and compares the frame index, the selected widget, the
// focus marks and the delegate's calls. The index has three kinds of value: -2 before anything was
// clicked, -1 after a click that chose no frame, and 0 or more for a frame.
TEST_F(MenuEditorViewsFixture, ClicksSelectInTheDiscsStackingOrder)
{
    const struct
    {
        const char* what;
        QPointF at;
        bool answersBackground;
        const char* selected; // "text", "frame", "button", "background", "none"
        int frameIndex;
    } cases[] = {
        {"text over the frame: the text, no frame", {100, 100}, true, "text", -1},
        {"the frame alone", {200, 180}, true, "frame", 0},
        {"the play button", {520, 30}, true, "button", -1},
        {"empty background", {600, 300}, true, "background", -1},
        {"empty background, delegate not answering", {600, 300}, false, "none", -1},
    };
    for (const auto& c : cases) {
        m_delegate.answersBackground = c.answersBackground;
        // Loading the page also resets the selection to -2, so no case can pass on what the one
        // before it left selected.
        m_editor->setMenuPage(editorPage());
        EXPECT_EQ(m_editor->getSeleteFrameIndex(), -2) << c.what;
        m_delegate.calls.clear();
        m_delegate.framesChanged.clear();

        clickEditorAt(m_editor->view(), c.at);
        EXPECT_EQ(m_editor->getSeleteFrameIndex(), c.frameIndex) << c.what;
        // Held as a plain QWidget because a click on empty ground selects the background view
        // itself, which is not among the item views. If the delegate answers false, that selection
        // does not happen and the result is null.
        QWidget* selected = m_editor->selectedItemView();
        const QString expected = QString::fromLatin1(c.selected);
        if (expected == QLatin1String("text"))
            EXPECT_EQ(selected, textViewNamed(*m_editor, QStringLiteral("Template"))) << c.what;
        else if (expected == QLatin1String("frame"))
            EXPECT_TRUE(qobject_cast<FrameItemView*>(selected)) << c.what;
        else if (expected == QLatin1String("button"))
            EXPECT_TRUE(qobject_cast<BtnItemView*>(selected)) << c.what;
        else if (expected == QLatin1String("background"))
            EXPECT_EQ(selected, m_editor->view()) << c.what;
        else
            EXPECT_EQ(selected, nullptr) << c.what;

        // Only the selected item shows focus.
        for (MenuItemViewBase* view : m_editor->itemViews())
            EXPECT_EQ(view->focus(), view == selected) << c.what;
        // Exactly one report per click, also when no frame is chosen; it then carries null. A
        // second report, or none, fails here before front() is read.
        ASSERT_EQ(m_delegate.framesChanged.size(), 1) << c.what;
        EXPECT_EQ(m_delegate.framesChanged.front() != nullptr, c.frameIndex >= 0) << c.what;
        if (expected == QLatin1String("frame"))
            EXPECT_TRUE(m_delegate.calls.contains(QStringLiteral("clickFrame"))) << c.what;
        if (expected == QLatin1String("button"))
            EXPECT_TRUE(m_delegate.calls.contains(QStringLiteral("clickPlayBtn"))) << c.what;
        // A click on a text reaches the delegate as clickBackground, just like one on empty
        // ground, and the call is made even when the delegate is going to answer false.
        if (expected == QLatin1String("text") || expected == QLatin1String("background") ||
            expected == QLatin1String("none"))
            EXPECT_TRUE(m_delegate.calls.contains(QStringLiteral("clickBackground"))) << c.what;
    }
}

TEST_F(MenuEditorViewsFixture, EditIsWrittenBackOnTheNextClick)
{
    // A page larger than the view makes the write-back go through a real conversion: 80 is shown
    // at 80 * 8 / 9 = 71.11 and has to return as 80. With a 640 x 360 page a missing conversion
    // would go unnoticed.
    const MenuPageRef page = editorPage({720, 405});
    m_editor->setMenuPage(page);
    TextItemView* view = textViewNamed(*m_editor, QStringLiteral("Template"));
    // Taken before the edit, this handle shares its data with the page, so the later checks see
    // the editor's writes without fetching the dictionary again.
    const Host::Dictionary dictionary = view->userObj();
    startEditing(view);

    QLineEdit* field = m_editor->titleField();
    MenuFontBox* box = m_editor->fontBox();
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("Template"));
    EXPECT_TRUE(view->text().isEmpty()) << "only the field shows the text while it is edited";
    // The field lies over the text, inset by 1; the box right under it.
    const QRect fieldRect = field->geometry();
    // Before rounding, the frame starts at 71.11 and is 88.89 x 35.56. Inset by 1 it is 86.89 x
    // 33.56 with its top at 105.67 y up, which is 360 - 105.67 = 254.33 from the top.
    EXPECT_EQ(fieldRect, Host::flipRect(view->frame().adjusted(1, 1, -1, -1), 360).toRect());
    // QRect::bottom() is the last row inside the rect, so one more is the first row below the
    // field: the two touch without a gap or an overlap.
    EXPECT_EQ(box->geometry().top(), fieldRect.bottom() + 1);
    EXPECT_EQ(box->family(), QStringLiteral("DejaVu Sans"));
    // The size stays in the page's own points: 20, not the 20 * 8 / 9 = 17.8 that the scaled view
    // might suggest.
    EXPECT_EQ(box->pointSize(), 20);

    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Edited"));
    box->setPointSize(50); // not in the list: shown as the title and used
    EXPECT_EQ(box->findChild<MGPullDownButton*>(QStringLiteral("fontSizeList"))->title(),
              QStringLiteral("50"));
    box->findChild<QToolButton*>(QStringLiteral("fontBold"))->click();
    box->findChild<QToolButton*>(QStringLiteral("fontUnderline"))->click();

    m_delegate.calls.clear();
    // This one click does two jobs: it ends the edit and writes it back, and it still counts as an
    // ordinary background click for the delegate.
    clickEditorAt(m_editor->view(), {600, 300});
    EXPECT_FALSE(field->isVisible());
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(m_editor->editingTextView(), nullptr);
    EXPECT_TRUE(m_delegate.calls.contains(QStringLiteral("clickBackground")));

    EXPECT_EQ(dictionary.string(menu_text), QStringLiteral("Edited"));
    EXPECT_EQ(view->text(), QStringLiteral("Edited"));
    EXPECT_EQ(dictionary.string(menu_textfontname), QStringLiteral("DejaVu Sans"));
    const Lumivane::TextAttributes look =
        Lumivane::TextAttributes::fromDictionary(dictionary.dictionary(menu_textAttribute));
    EXPECT_EQ(look.pointSize(), 50);
    EXPECT_TRUE(look.isBold());
    EXPECT_EQ(look.underlineStyle(), 1);
    // The colour was not touched in the box, so the write-back must carry it over from the stored
    // attributes.
    EXPECT_EQ(look.foregroundColor(), QColor(Qt::white));
    // Page space, unrounded: the 640 x 360 view of a 720 x 405 page.
    EXPECT_EQ(dictionary.rect(menu_textRect), QRectF(80, 80, 100, 40));
}

TEST_F(MenuEditorViewsFixture, TabWalksFromTheFieldThroughTheFontBox)
{
    m_editor->setMenuPage(editorPage());
    // QApplication::focusWidget() is null as long as the application has no active window, and the
    // walk below depends on it.
    QApplication::setActiveWindow(&m_window);
    startEditing(textViewNamed(*m_editor, QStringLiteral("Template")));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return m_editor->titleField()->hasFocus(); }));
    QStringList walked;
    for (int i = 0; i < 7; ++i) {
        // Each Tab goes to whichever widget holds the focus now, so the loop follows the chain as
        // a user would. Seven steps lead from the field to the last of the seven controls; a
        // change in the number of controls needs a new count here as well as a new list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_FALSE(now->accessibleName().isEmpty()) << now->objectName().toStdString();
        walked << now->objectName();
    }
    EXPECT_EQ(walked, QStringList({QStringLiteral("fontFamilyList"), QStringLiteral("fontSizeList"),
                                   QStringLiteral("fontBold"), QStringLiteral("fontItalic"),
                                   QStringLiteral("fontUnderline"), QStringLiteral("fontColor"),
                                   QStringLiteral("fontDefault")}));
}

TEST_F(MenuEditorViewsFixture, NewPageDropsTheEdit)
{
    m_editor->setMenuPage(editorPage());
    TextItemView* view = textViewNamed(*m_editor, QStringLiteral("Template"));
    // Kept because the view belongs to the old page and must not be used once the new one is set.
    // The handle still shows whether the typed text leaked into the old page's data.
    const Host::Dictionary dictionary = view->userObj();
    startEditing(view);
    QTest::keyClicks(m_editor->titleField(), QStringLiteral(" typed"));

    m_editor->setMenuPage(editorPage());
    EXPECT_FALSE(m_editor->titleField()->isVisible());
    EXPECT_FALSE(m_editor->fontBox()->isVisible());
    EXPECT_EQ(m_editor->editingTextView(), nullptr);
    EXPECT_EQ(dictionary.string(menu_text), QStringLiteral("Template"));

    // A null page empties the editor.
    m_editor->setMenuPage(nullptr);
    EXPECT_TRUE(m_editor->itemViews().isEmpty());
}

// A text goes away only if it is custom, carries the focus mark and gets Delete or Backspace. Each
// row breaks one of these conditions or meets them all, and the item views and the page's arrays
// must agree on the outcome.
TEST_F(MenuEditorViewsFixture, DeleteRemovesCustomTextsOnly)
{
    const struct
    {
        const char* text;
        int key;
        bool clickedFirst;
        bool removed;
    } cases[] = {
        {"Template", Qt::Key_Delete, true, false},
        {"Mine", Qt::Key_Delete, true, true},
        {"Mine", Qt::Key_Backspace, true, true},
        {"Mine", Qt::Key_Delete, false, false}, // no focus: nothing
        {"Mine", Qt::Key_A, true, false},
    };
    for (const auto& c : cases) {
        const MenuPageRef page = editorPage();
        m_editor->setMenuPage(page);
        TextItemView* view = textViewNamed(*m_editor, QString::fromLatin1(c.text));
        ASSERT_NE(view, nullptr);
        if (c.clickedFirst)
            clickEditorAt(m_editor->view(), view->frame().center());
        const qsizetype before = m_editor->itemViews().size();
        pressKey(view, c.key);
        EXPECT_EQ(m_editor->itemViews().size(), before - (c.removed ? 1 : 0)) << c.text << " " << c.key;
        EXPECT_EQ(page->cusTexts().count(), c.removed ? 0 : 1) << c.text << " " << c.key;
        EXPECT_EQ(page->texts().count(), 1) << c.text << " " << c.key;
        // Asks by name again instead of using view, which may no longer exist after a removal.
        EXPECT_EQ(textViewNamed(*m_editor, QString::fromLatin1(c.text)) == nullptr, c.removed);
    }
}

TEST_F(MenuEditorViewsFixture, TypingWidensTheFieldUpToTheRightEdgeOnly)
{
    m_editor->setMenuPage(editorPage());
    TextItemView* view = textViewNamed(*m_editor, QStringLiteral("Mine"));
    startEditing(view);
    QLineEdit* field = m_editor->titleField();
    // The text starts at x 300 and is 100 wide, so with the inset of 1 the field starts at 301 and
    // is 98 wide. That leaves it room to grow to 640 - 301 = 339.
    const int startWidth = field->width();

    QTest::keyClicks(field, QStringLiteral(" and some more"));
    const int wider = field->width();
    EXPECT_GT(wider, startWidth);
    EXPECT_LT(field->geometry().right() + 1, 640);
    // The text view grows along with its field. The 2 is the inset of 1 on either side, and the
    // tolerance covers the field's whole pixels against the view's fractions.
    EXPECT_NEAR(view->frame().width(), wider + 2, 1);

    QTest::keyClicks(field, QStringLiteral(" and a great deal more text than fits"));
    EXPECT_EQ(field->geometry().right() + 1, 640) << "stops at the background's right edge";
    const int atEdge = field->width();
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(field, Qt::Key_Backspace);
    // The backspaces take away 30 of the 37 characters just typed, yet the width must stay at the
    // largest value reached.
    EXPECT_EQ(field->width(), atEdge) << "never narrows";
}

TEST_F(MenuEditorViewsFixture, DraggingAHandleResizesAndWritesThePageRect)
{
    // 720 x 405 page in a 640 x 360 view: stored back unrounded.
    MenuPageRef page = editorPage({720, 405});
    page->setCusTexts(editorArray({editorText(QStringLiteral("Drag"), QRectF(56.25, 56.25, 112.5, 45), 0)}));
    m_editor->setMenuPage(page);
    TextItemView* view = textViewNamed(*m_editor, QStringLiteral("Drag"));
    // Scaled by 8 / 9: 56.25 becomes 50, 112.5 becomes 100 and 45 becomes 40. The page rect was
    // chosen to give whole numbers in the view.
    ASSERT_EQ(view->frame(), QRectF(50, 50, 100, 40));

    // Handle 1 (top left) by (-10, +5) y up, that is (-10, -5) on screen.
    dragWidget(view, {3, 3}, {-10, -5});
    EXPECT_EQ(view->mousePos(), 1);
    EXPECT_EQ(view->frame(), QRectF(40, 50, 110, 45));
    // The left edge goes from 50 to 40 and the top rises by 5 while the bottom stays at 50. Back
    // in page space, times 9 / 8: 40 gives 45, 50 gives 56.25, 110 gives 123.75 and 45 gives
    // 50.625.
    EXPECT_EQ(view->userObj().rect(menu_textRect), QRectF(45, 56.25, 123.75, 50.625));

    // Moving far right stops at the edge.
    dragWidget(view, {55, 20}, {1000, 0});
    EXPECT_EQ(view->mousePos(), MenuEditorLayout::kMoveHandle);
    // A grab in the middle of the body moves the text instead of resizing it. The 110 wide frame
    // stops at 640 - 110 = 530, keeping its size and height on the page.
    EXPECT_EQ(view->frame(), QRectF(530, 50, 110, 45));
}

TEST_F(MenuEditorViewsFixture, FamilyNotInstalledIsKeptAndDefaultNeedsBothAnswers)
{
    MenuPageRef page = editorPage();
    Host::Dictionary odd = editorText(QStringLiteral("Odd"), QRectF(300, 300, 100, 30), 0);
    odd.setValue(menu_textfontname, QStringLiteral("No Such Family Here"));
    page->setCusTexts(editorArray({odd}));
    m_editor->setMenuPage(page);
    TextItemView* view = textViewNamed(*m_editor, QStringLiteral("Odd"));
    startEditing(view);
    EXPECT_EQ(m_editor->fontBox()->family(), QStringLiteral("No Such Family Here"));

    // Default with one answer: nothing; with both: the delegate's look.
    MGPullDownButton* sizes =
        m_editor->fontBox()->findChild<MGPullDownButton*>(QStringLiteral("fontSizeList"));
    auto* defaultButton = m_editor->fontBox()->findChild<QPushButton*>(QStringLiteral("fontDefault"));
    // The delegate is asked at each click of the button, so setting its answers between two clicks
    // is enough. A family alone leaves the size at 20.
    m_delegate.defaultFamily = QStringLiteral("DejaVu Serif");
    defaultButton->click();
    EXPECT_EQ(sizes->title(), QStringLiteral("20"));
    m_delegate.defaultLook =
        Lumivane::TextAttributes(QStringLiteral("DejaVu Serif"), 28, Qt::red).toDictionary();
    defaultButton->click();
    EXPECT_EQ(sizes->title(), QStringLiteral("28"));
    EXPECT_EQ(m_editor->fontBox()->color(), QColor(Qt::red));
    m_delegate.defaultFamily.reset();
    m_delegate.defaultLook.reset();

    // Written back under the stored name when the family is kept.
    m_editor->setMenuPage(page);
    view = textViewNamed(*m_editor, QStringLiteral("Odd"));
    startEditing(view);
    clickEditorAt(m_editor->view(), {600, 100});
    EXPECT_EQ(odd.string(menu_textfontname), QStringLiteral("No Such Family Here"));
    EXPECT_EQ(Lumivane::TextAttributes::fromDictionary(odd.dictionary(menu_textAttribute)).fontName(),
              QStringLiteral("No Such Family Here"));
}

TEST_F(MenuEditorViewsFixture, CustomTextsAreAddedUnderTheTemplateTextsAndRelaidOnResize)
{
    MenuPageRef page = editorPage();
    // Starts from a null array, so the first text added also has to create the page's list of
    // custom texts.
    page->setCusTexts({});
    m_editor->setMenuPage(page);
    const Host::Dictionary look =
        Lumivane::TextAttributes(QStringLiteral("DejaVu Sans"), 20, Qt::white).toDictionary();
    m_editor->addCusText(QString(), look, QStringLiteral("DejaVu Sans"));
    EXPECT_FALSE(page->cusTexts()) << "a null text adds nothing";
    // Placed at W / 40, H - H / 20 and sized by the renderer's measure, then
    // kept inside the top edge.
    m_editor->addCusText(QStringLiteral("New"), look, QStringLiteral("DejaVu Sans"));

    TextItemView* added = textViewNamed(*m_editor, QStringLiteral("New"));
    ASSERT_NE(added, nullptr);
    const QSizeF measured =
        MenuEditorLayout::measureText(QStringLiteral("New"), look, {640, 360}, {640, 360});
    // x is 640 / 40 = 16. y would be 360 - 18 = 342, but a text taller than 18 would then stick
    // out at the top, so it is lowered until its upper edge is at 360.
    EXPECT_EQ(added->frame(), QRectF(QPointF(16, 360 - measured.height()), measured));
    ASSERT_EQ(page->cusTexts().count(), 1);
    // The fallback of -1 tells a missing type from a stored 0.
    EXPECT_EQ(page->cusTexts().dictionaryAt(0).integer(menu_textType, -1), 0);
    // Below the template text: before it among the children.
    const QObjectList children = m_editor->view()->children();
    // Qt paints children in list order, so a lower index means further down in the stack.
    EXPECT_LT(children.indexOf(added),
              children.indexOf(textViewNamed(*m_editor, QStringLiteral("Template"))));

    clickEditorAt(m_editor->view(), {20, 340});
    ASSERT_EQ(m_editor->selectedItemView(), added);
    // Half the view size halves the frame: 16 becomes 8, and the text still touches the top edge,
    // now at 180. The selection and the focus mark must be found on whichever view shows the text
    // after the new layout.
    m_editor->view()->resize(320, 180);
    TextItemView* relaid = textViewNamed(*m_editor, QStringLiteral("New"));
    EXPECT_EQ(relaid->frame(),
              QRectF(8, 180 - measured.height() / 2, measured.width() / 2, measured.height() / 2));
    EXPECT_EQ(m_editor->selectedItemView(), relaid);
    EXPECT_TRUE(relaid->focus());
}

TEST_F(MenuEditorViewsFixture, FrameTitlePictureIsCutByTheEnginesMaskOrShownUncut)
{
    QTemporaryDir dir;
    QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("title.png"))));
    // Transparent on the left half, opaque on the right.
    QImage mask(40, 30, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x)
            mask.setPixel(x, y, qRgba(255, 255, 255, 255));
    ASSERT_TRUE(mask.save(dir.filePath(QStringLiteral("mask.png"))));

    const struct
    {
        const char* what;
        const char* maskFile;
        int leftAlpha;
    } cases[] = {
        {"a readable mask cuts the picture", "mask.png", 0},
        {"no readable mask: shown uncut, as the disc does", "missing.png", 255},
    };
    for (const auto& c : cases) {
        MenuPageRef page = editorPage();
        // A handle on the page's own dictionary: the values set below are already in the page when
        // it is given to the editor.
        Host::Dictionary frame = page->frames().dictionaryAt(0);
        frame.setValue(memn_frameRect, QRectF(0, 0, 80, 60));
        // The hot rect is exactly as large as the picture, so nothing is scaled and the pixels
        // sampled below match those of the two files one to one.
        frame.setValue(menu_frameHotRect, QRectF(10, 10, 40, 30));
        frame.setValue(menu_cusMediaFile, dir.filePath(QStringLiteral("title.png")));
        frame.setValue(menu_cusMediaType, qint64(1));
        frame.setValue(menu_frameMaskFile, dir.filePath(QString::fromLatin1(c.maskFile)));
        frame.setValue(menu_frameMaskFunction, qint64(1));
        m_editor->setMenuPage(page);
        // Frames lie at the bottom of the stack and come first among the views. value(0) gives
        // null for an empty list, which the ASSERT then catches.
        auto* view = qobject_cast<FrameItemView*>(m_editor->itemViews().value(0));
        ASSERT_NE(view, nullptr) << c.what;
        EXPECT_EQ(view->imgCoreRect(), QRectF(10, 10, 40, 30)) << c.what;
        const QImage core = view->imgCore();
        ASSERT_EQ(core.size(), QSize(40, 30)) << c.what;
        // Column 5 is in the mask's transparent half and column 35 in its opaque half. Only the
        // first may differ between the cases; the second shows the picture in both.
        EXPECT_EQ(qAlpha(core.pixel(5, 15)), c.leftAlpha) << c.what;
        EXPECT_EQ(core.pixelColor(35, 15), QColor(Qt::red)) << c.what;
    }
}

// ---- the item views on their own ----------------------------------------------------------

struct RecordingItemDelegate : MenuItemViewDelegate
{
    // The same delegate serves the text and the background, so this single list also fixes the
    // order between their reports.
    QStringList calls;
    void textItemClick(TextItemView*) override { calls << QStringLiteral("click"); }
    void textItemDoubleClick(TextItemView*) override { calls << QStringLiteral("double"); }
    void textItemResized(TextItemView*) override { calls << QStringLiteral("resized"); }
    void textItemDelete(TextItemView*) override { calls << QStringLiteral("delete"); }
    void mouseClick(DVDMenuBackgroundView*, const QPointF& point) override
    {
        calls << QStringLiteral("bg %1,%2").arg(point.x()).arg(point.y());
    }
};

TEST(MenuItemViews, TextThatIsNotResizableNeitherMovesNorEdits)
{
    DVDMenuBackgroundView background;
    background.resize(640, 360);
    RecordingItemDelegate delegate;
    background.setDelegate(&delegate);
    // The background is the parent and deletes the text, so the test must not do it.
    auto* text = new TextItemView(QRectF(50, 50, 100, 40), &background);
    text->setDelegate(&delegate);
    text->setSelectable(true);
    background.show();

    dragWidget(text, {50, 20}, {30, 30});
    EXPECT_EQ(text->frame(), QRectF(50, 50, 100, 40));
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(50, 20), text->mapToGlobal(QPointF(50, 20)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &twice);
    // The press reaches the background's report too, in its y-up space.
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("click"), QStringLiteral("bg 100,70")}));

    // Keys without the focus mark do nothing; with it only Delete and Backspace.
    text->setResizable(true);
    pressKey(text, Qt::Key_Delete);
    text->setFocus(true);
    pressKey(text, Qt::Key_X);
    EXPECT_FALSE(delegate.calls.contains(QStringLiteral("delete")));
    pressKey(text, Qt::Key_Backspace);
    EXPECT_TRUE(delegate.calls.contains(QStringLiteral("delete")));
    // The delegate was declared after the background and is destroyed before it, so both views let
    // go of it while it still exists.
    text->setDelegate(nullptr);
    background.setDelegate(nullptr);
}

TEST(MenuItemViews, NullTextEmptiesAButtonButNotAText)
{
    const Host::Dictionary look =
        Lumivane::TextAttributes(QStringLiteral("DejaVu Sans"), 30, Qt::red).toDictionary();
    BtnItemView button(QRectF(0, 0, 50, 50));
    button.setText(QStringLiteral("Go"), look);
    // Passing no attributes keeps the earlier ones, so the button's look survives being emptied.
    button.setText(QString());
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_EQ(button.fontAttributes().pointSize(), 30) << "the attributes stay";

    TextItemView text(QRectF(0, 0, 50, 50));
    EXPECT_EQ(text.fontAttributes().pointSize(), 18);
    text.setText(QStringLiteral("Kept"), look);
    // A null text makes the whole call a no-op for a text view, so the text set before remains.
    text.setText(QString(), Host::Dictionary());
    EXPECT_EQ(text.text(), QStringLiteral("Kept"));
}

TEST(MenuItemViews, FrameFocusCoversItsCoreOrItsWholeBounds)
{
    const struct
    {
        const char* what;
        QRectF core;
        QPoint inside;  // washed (top down)
        QPoint outside; // left black, (-1, -1) for none
    } cases[] = {
        {"empty core: the whole bounds", {}, {5, 5}, {-1, -1}},
        {"the core only (y up)", {20, 10, 40, 20}, {40, 40}, {40, 20}},
    };
    for (const auto& c : cases) {
        DVDMenuBackgroundView background;
        background.resize(200, 100);
        auto* frame = new FrameItemView(QRectF(0, 40, 80, 60), &background);
        // The second core spans 10 to 30 y up in a 60 high view, which is rows 30 to 50 from the
        // top. Row 40 lies in it and row 20 above it; without the flip the two would swap.
        frame->setImgCoreRect(c.core);
        frame->setSelectable(true);
        frame->setFocus(true);
        QImage picture(80, 60, QImage::Format_ARGB32_Premultiplied);
        // On black, only the wash itself adds to a pixel, so the values read below are its colour
        // weakened by its opacity. The tolerance of 3 allows for rounding in the blend.
        picture.fill(Qt::black);
        frame->render(&picture);
        const QColor washed = picture.pixelColor(c.inside);
        EXPECT_NEAR(washed.red(), 102, 3) << c.what;
        EXPECT_NEAR(washed.blue(), 31, 3) << c.what;
        if (c.outside.x() >= 0)
            EXPECT_EQ(picture.pixelColor(c.outside), QColor(Qt::black)) << c.what;
    }
}

TEST(MenuItemViews, TextIsDrawnAsTheDiscDrawsIt)
{
    // A page laid out at 640 x 360 shown at half size: one point is half a
    // pixel, exactly the renderer's picture at ratio 0.5.
    const Lumivane::TextAttributes look(QStringLiteral("DejaVu Sans"), 36, QColor(250, 200, 20));
    TextItemView text(QRectF(0, 0, 150, 30));
    text.setText(QStringLiteral("Chapter"), look);
    text.setTextScale({0.5, 0.5});
    QImage shown(150, 30, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    text.render(&shown);

    QImage disc(150, 30, QImage::Format_ARGB32_Premultiplied);
    disc.fill(Qt::transparent);
    {
        QPainter painter(&disc);
        painter.drawImage(0, 0,
                          Lumivane::menuTextPicture(QStringLiteral("Chapter"), look, {150, 30}, 0.5, 0.5));
    }
    EXPECT_EQ(shown, disc);
    // And not the screen's points (4/3 larger at 96 dpi): ink stops before
    // the natural width at 1 pt = 1 px of the page, halved.
    const double natural = look.fontMetrics().horizontalAdvance(QStringLiteral("Chapter")) * 0.5;
    // Columns run from left to right, so the last one with any ink wins.
    int rightmostInk = 0;
    for (int x = 0; x < shown.width(); ++x) {
        for (int y = 0; y < shown.height(); ++y) {
            if (qAlpha(shown.pixel(x, y)) > 0)
                rightmostInk = x;
        }
    }
    EXPECT_LE(rightmostInk, natural + 1);
    // The lower bound keeps an empty or much too small text from passing.
    EXPECT_GT(rightmostInk, natural * 0.8);
}

TEST(MenuItemViews, BackgroundPictureIsFittedOnBlack)
{
    DVDMenuBackgroundView background;
    background.resize(200, 100);
    QImage square(50, 50, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::white);
    background.setImage(square);
    // Not filled beforehand, so the black at the sides has to come from the render.
    QImage picture(200, 100, QImage::Format_ARGB32_Premultiplied);
    background.render(&picture);
    EXPECT_EQ(picture.pixelColor(10, 50), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(100, 50), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(100, 1), QColor(Qt::white)) << "scaled up to the height";
    // The 50 x 50 square is doubled to 100 x 100 and centred, covering x 50 to 150. Column 152 is
    // just past its right edge.
    EXPECT_EQ(picture.pixelColor(152, 50), QColor(Qt::black));
}
