/*
 * Runs the on-screen editor of a menu page: the items of m_layout become child widgets of
 * m_bkgView, and clicks, text edits, moves and deletions go back to the layout or out to
 * m_delegate. m_items and m_layout.items() run in parallel, so one index names both a view and its
 * layout item, and an insertion or removal must touch both. A double click on a text opens the one
 * shared line edit and font box; writeBackEdit stores the result at the next background click or
 * resize. A new page or view size discards the item views and builds new ones.
 */
#include "BrennowCode/DVDMenuEditorViewCtrl.h"

#include "BrennowCode/MenuFontBox.h"
#include "BrennowCode/MenuPage+Image.h"

#include "Trennic/MenuPageKeys.h"

#include "Host/Geometry.h"
#include "Host/LocalizedString.h"

#include "Lumivane/PictureHelpers.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// QLineEdit keeps a small margin on each side of its text and room for the
// caret: without it a field exactly as wide as its text scrolls.
constexpr double kTitleFieldTextMargin = 6;

// An empty path gives a null image without going to the loader, so an item that names no picture
// costs no load.
QImage editorPictureAt(const QString& path)
{
    return path.isEmpty() ? QImage() : Lumivane::loadMenuPicture(path);
}

// None yields an empty string. The switch has no default, so a compiler that checks enum switches
// can point out a role added later.
QString editorButtonName(MenuEditorLayout::ButtonRole role)
{
    switch (role) {
    case MenuEditorLayout::ButtonRole::Play:
        return Host::localizedString(QStringLiteral("Play"));
    case MenuEditorLayout::ButtonRole::Previous:
        return Host::localizedString(QStringLiteral("Previous page"));
    case MenuEditorLayout::ButtonRole::Next:
        return Host::localizedString(QStringLiteral("Next page"));
    case MenuEditorLayout::ButtonRole::None:
        break;
    }
    return {};
}

} // namespace

DVDMenuEditorViewCtrl::DVDMenuEditorViewCtrl(QWidget* parent) : QObject(parent)
{
    m_bkgView = new DVDMenuBackgroundView(parent);
    m_bkgView->setObjectName(QStringLiteral("menuEditorView"));
    m_bkgView->setAccessibleName(Host::localizedString(QStringLiteral("Menu page")));
    m_bkgView->setDelegate(this);
    m_bkgView->installEventFilter(this);

    m_txtTitle = new QLineEdit(m_bkgView);
    m_txtTitle->setObjectName(QStringLiteral("menuTextField"));
    m_txtTitle->setAccessibleName(Host::localizedString(QStringLiteral("Menu text")));
    m_txtTitle->setFrame(false);
    m_txtTitle->hide();
    // textEdited fires for typing but not for setText(), so filling the field in
    // textItemDoubleClick does not run the widening code.
    connect(m_txtTitle, &QLineEdit::textEdited, this, &DVDMenuEditorViewCtrl::controlTextDidChange);

    m_fontView = new MenuFontBox(m_bkgView);
    m_fontView->hide();
    connect(m_fontView, &MenuFontBox::fontChanged, this, &DVDMenuEditorViewCtrl::fontChange);
    connect(m_fontView, &MenuFontBox::colorChanged, this, &DVDMenuEditorViewCtrl::fontColorChange);
    connect(m_fontView, &MenuFontBox::defaultRequested, this, &DVDMenuEditorViewCtrl::setDefaultFont);
    QWidget::setTabOrder(m_txtTitle, m_fontView);
}

// The background may already have gone with its parent widget, taking its child views along; the
// guarded pointer is then null and there is nothing left to detach. Otherwise each delegate is
// cleared first, so that no view calls into this half-destroyed object while it is being deleted.
DVDMenuEditorViewCtrl::~DVDMenuEditorViewCtrl()
{
    if (m_bkgView) {
        m_bkgView->removeEventFilter(this);
        m_bkgView->setDelegate(nullptr);
        for (MenuItemViewBase* view : std::as_const(m_items))
            view->setDelegate(nullptr);
        delete m_bkgView.data();
    }
}

QWidget* DVDMenuEditorViewCtrl::view() const
{
    return m_bkgView;
}

// In layout order, bottom to top, the same order as m_layout.items().
QList<MenuItemViewBase*> DVDMenuEditorViewCtrl::itemViews() const
{
    return m_items;
}

// View pixels per uiSize unit, for each axis. A 960x540 view of a 1920x1080 page gives 0.5 and
// 0.5. The negated comparisons also catch NaN, which would pass a plain "<= 0" test.
QSizeF DVDMenuEditorViewCtrl::textScale() const
{
    const Trennic::MenuPageRef page = m_layout.menuPage();
    const QSizeF view = m_bkgView->size();
    const QSizeF ui = page ? page->uiSize() : QSizeF();
    // As MenuEditorLayout::measureText: without a usable uiSize the texts
    // are sized in view units.
    if (!(ui.width() > 0) || !(ui.height() > 0) || !std::isfinite(ui.width()) || !std::isfinite(ui.height()))
        return {1, 1};
    return {view.width() / ui.width(), view.height() / ui.height()};
}

// Selects the background before asking the delegate, so the delegate already sees it as selected
// during the call. Without a delegate, or when it returns false, the selection becomes
// "otherwise".
void DVDMenuEditorViewCtrl::sendClickBackground(QWidget* otherwise)
{
    m_selectedItemView = m_bkgView;
    if (!m_delegate || !m_delegate->clickBackground(m_bkgView))
        m_selectedItemView = otherwise;
}

void DVDMenuEditorViewCtrl::setMenuPage(const Trennic::MenuPageRef& page)
{
    // Closes a running edit without writeBackEdit, so the outgoing page's layout is not written to
    // here.
    hiddenFontlist();
    // The argument is read before the call overwrites m_selectedItemView, so a refusal by the
    // delegate puts the old selection back. The old page is still in the layout at this point.
    sendClickBackground(m_selectedItemView);
    clearItemViews();
    m_layout.setMenuPage(page, m_bkgView->size());
    if (!page)
        return;
    // Differs from the -1 that mouseClick stores when nothing is hit, so a fresh page can be told
    // from a click on empty background.
    m_seleteFrameIndex = -2;
    m_selectedItemView = m_bkgView;
    buildItemViews();
}

void DVDMenuEditorViewCtrl::setBackgroundImage(const QImage& image)
{
    m_bkgView->setImage(image);
}

// Deletion is deferred, so the views live on until the event loop runs again. They are hidden and
// cut off from the delegate at once, and guarded pointers to them stay non-null for that time;
// callers that build new views therefore set m_selectedItemView anew.
void DVDMenuEditorViewCtrl::clearItemViews()
{
    for (MenuItemViewBase* view : std::as_const(m_items)) {
        view->setDelegate(nullptr);
        view->hide();
        // An item may be the one whose event is being handled.
        view->deleteLater();
    }
    m_items.clear();
}

// Creates the view for one layout item but does not add it to m_items; the caller must put it at
// the item's own index.
MenuItemViewBase* DVDMenuEditorViewCtrl::makeItemView(const MenuEditorLayout::Item& item)
{
    using Kind = MenuEditorLayout::ItemKind;
    MenuItemViewBase* view = nullptr;
    switch (item.kind) {
    case Kind::Button: {
        auto* button = new BtnItemView(item.rect, m_bkgView);
        button->setSelectable(true);
        button->setImage(editorPictureAt(item.dictionary.string(Trennic::menu_buttonImage)));
        button->setAccessibleName(editorButtonName(item.button));
        view = button;
        break;
    }
    case Kind::Frame: {
        auto* frame = new FrameItemView(item.rect, m_bkgView);
        frame->setTag(item.frameIndex);
        frame->setSelectable(true);
        const QImage core = MenuPageImage::getFrameCoreImage(item.dictionary);
        QImage masked = MenuPageImage::getFrameCoreMaskImage(core, item.dictionary, item.coreRect.size());
        // The disc shows the picture uncut when the mask cannot be read.
        frame->setImgCore(masked.isNull() ? core : masked);
        frame->setImgCoreRect(item.coreRect);
        frame->setImgFrame(editorPictureAt(item.dictionary.string(Trennic::menu_frameImageFile)));
        // Frame indexes start at 0 and the spoken name at 1: frameIndex 0 reads as title frame 1.
        frame->setAccessibleName(
            Host::localizedFormat(QStringLiteral("Title frame %@"), QString::number(item.frameIndex + 1)));
        view = frame;
        break;
    }
    // Every kind other than Button and Frame is shown as a text.
    default: {
        auto* text = new TextItemView(item.rect, m_bkgView);
        text->setText(item.dictionary.string(Trennic::menu_text),
                      item.dictionary.dictionary(Trennic::menu_textAttribute));
        text->setResizable(true);
        text->setTextScale(textScale());
        view = text;
        break;
    }
    }
    // textItemDoubleClick later reads the font name from this dictionary.
    view->setUserObj(item.dictionary);
    view->setDelegate(this);
    // A child widget created after its parent is visible stays hidden until it is shown
    // explicitly.
    view->show();
    return view;
}

// Appends only, so m_items must be empty on entry; otherwise its indexes no longer match the
// layout's.
void DVDMenuEditorViewCtrl::buildItemViews()
{
    // Built in the layout's (the disc's) order: each new child lies above
    // the ones before it.
    for (const MenuEditorLayout::Item& item : m_layout.items())
        m_items.append(makeItemView(item));
    // The new views were stacked above the older field and font box, which have to come back to
    // the top.
    m_txtTitle->raise();
    m_fontView->raise();
}

// Gives -1 for null or for a view no longer listed. The const_cast is only there to match the
// list's element type; the pointer is compared, not used.
int DVDMenuEditorViewCtrl::layoutIndexOf(const MenuItemViewBase* view) const
{
    return int(m_items.indexOf(const_cast<MenuItemViewBase*>(view)));
}

void DVDMenuEditorViewCtrl::addCusText(const QString& text, const Host::Dictionary& attributes,
                                       const QString& fontName, const QRectF& rect)
{
    const int index = m_layout.addCustomText(text, attributes, fontName, rect);
    if (index < 0)
        return;
    // The layout already holds the new item while m_items does not yet, so m_items.at(index) is
    // still the view that will follow it. With five views and index 2, the new view goes under old
    // view 2, which then becomes view 3.
    MenuItemViewBase* view = makeItemView(m_layout.items().at(index));
    if (index < m_items.size())
        view->stackUnder(m_items.at(index));
    m_items.insert(index, view);
    m_txtTitle->raise();
    m_fontView->raise();
}

void DVDMenuEditorViewCtrl::refreshFontlist()
{
    m_fontView->refreshFontlist();
}

Lumivane::TextAttributes DVDMenuEditorViewCtrl::getFontSettingAttribute() const
{
    return m_fontView->composedAttributes();
}

// ---- clicks ------------------------------------------------------------------------------

void DVDMenuEditorViewCtrl::btnItemClick(BtnItemView* view)
{
    // The role comes from the layout item, not from the view, so a view that is no longer listed
    // triggers nothing.
    const int index = layoutIndexOf(view);
    if (index < 0 || !m_delegate)
        return;
    switch (m_layout.items().at(index).button) {
    case MenuEditorLayout::ButtonRole::Previous:
        m_delegate->clickPrevBtn(view);
        break;
    case MenuEditorLayout::ButtonRole::Next:
        m_delegate->clickNextBtn(view);
        break;
    case MenuEditorLayout::ButtonRole::Play:
        m_delegate->clickPlayBtn(view);
        break;
    case MenuEditorLayout::ButtonRole::None:
        break;
    }
}

void DVDMenuEditorViewCtrl::frameItemClick(FrameItemView* view)
{
    if (m_delegate)
        m_delegate->clickFrame(view);
}

// Reported as a background click, but unlike sendClickBackground it leaves m_selectedItemView
// alone and ignores the answer.
void DVDMenuEditorViewCtrl::textItemClick(TextItemView*)
{
    if (m_delegate)
        m_delegate->clickBackground(m_bkgView);
}

void DVDMenuEditorViewCtrl::mouseClick(DVDMenuBackgroundView*, const QPointF& point)
{
    // A miss gives a negative hit, which equals no i in the loop below, so every item loses its
    // focus mark.
    const int hit = m_layout.itemAt(point);
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setFocus(i == hit);

    m_seleteFrameIndex = hit < 0 ? -1 : m_layout.items().at(hit).frameIndex;
    // m_items.at(hit) is evaluated only for a non-negative frame index, which a miss cannot
    // produce. Items without a frame index report a null frame, which clears the delegate's frame
    // selection.
    if (m_delegate)
        m_delegate->seleteFrameChanged(
            m_seleteFrameIndex < 0 ? nullptr : qobject_cast<FrameItemView*>(m_items.at(hit)));
    m_selectedItemView = hit < 0 ? nullptr : m_items.at(hit);
    // With no item hit, the background becomes the selection, or nothing does if the delegate
    // declines.
    if (hit < 0)
        sendClickBackground(nullptr);

    // Hiding keeps the field's text and the font box's settings, so writeBackEdit can still read
    // them afterwards.
    m_txtTitle->hide();
    m_fontView->hide();
    m_fontView->closeColorPanel();
    writeBackEdit();
}

// ---- text edits --------------------------------------------------------------------------

QFont DVDMenuEditorViewCtrl::fieldFont(const Lumivane::TextAttributes& attributes) const
{
    // The renderer's point is a pixel of uiSize; Qt's is 1/72 inch of this
    // screen, which at 96 dpi would draw a third larger than the disc.
    QFont font = attributes.font();
    // A 24 point text at a vertical scale of 0.5 is 12 pixels high; at 96 dpi that is 12 * 72 / 96
    // = 9 points. The lower bound of 1 is needed because Qt rejects point sizes of zero or less.
    const double pixels = attributes.pointSize() * textScale().height();
    const double dpi = m_bkgView->logicalDpiY() > 0 ? m_bkgView->logicalDpiY() : 72;
    font.setPointSizeF(std::max(1.0, pixels * 72.0 / dpi));
    return font;
}

// Opens the shared field over the item. Look and text are taken from the view before it is
// blanked, and the blanking keeps the text from being drawn a second time behind the translucent
// field.
void DVDMenuEditorViewCtrl::textItemDoubleClick(TextItemView* view)
{
    if (layoutIndexOf(view) < 0)
        return;
    const Lumivane::TextAttributes look = view->fontAttributes();
    const QRectF frame = view->frame();
    // One unit smaller on each side than the item; controlTextDidChange adds the same unit back
    // when it resizes the item.
    const QRectF fieldFrame(frame.x() + 1, frame.y() + 1, frame.width() - 2, frame.height() - 2);
    const double height = m_bkgView->height();

    fontColorChange(look.foregroundColor());
    m_txtTitle->setGeometry(Host::flipRect(fieldFrame, height).toRect());
    m_txtTitle->setFont(fieldFont(look));
    m_txtTitle->setText(view->text());
    m_txtTitle->show();
    m_txtTitle->selectAll();

    m_selectedItemView = view;
    view->setText(QStringLiteral(""), look);
    view->setResizable(true);
    m_bkgView->changeFourceView(view);
    view->setFocus(true);
    m_txtTitle->raise();
    // Comes after the item's own setFocus, so that keyboard input ends up in the field.
    m_txtTitle->QWidget::setFocus(Qt::OtherFocusReason);

    m_fontView->setFontListWithFontName(view->userObj().string(Trennic::menu_textfontname));
    m_fontView->showAttributes(look);
    placeFontBox();
    m_fontView->show();

    // The edit counts as pending until the event loop comes round. Code that needs the edited view
    // meanwhile falls back to m_pendingEditView.
    m_pendingEditView = view;
    QTimer::singleShot(0, this, [this, edited = QPointer<TextItemView>(view)] { startEditFinish(edited); });
}

// Promotes the pending edit to the running one. The guarded pointer arrives as null if the view
// was deleted, and the comparison drops a timer left over from an edit that has been replaced.
void DVDMenuEditorViewCtrl::startEditFinish(TextItemView* view)
{
    if (!view || view != m_pendingEditView)
        return; // the edit ended or the page changed in between
    m_pendingEditView = nullptr;
    m_fontView->raise();
    m_editingTextView = view;
}

// Works in flipped coordinates, where y grows upwards and field.y() is the field's lower edge. The
// inner max keeps clamp's upper bound from falling below its lower one when the box is wider than
// the view.
void DVDMenuEditorViewCtrl::placeFontBox()
{
    m_fontView->adjustSize();
    const QSizeF box = m_fontView->size();
    const QSizeF area = m_bkgView->size();
    const QRectF field = Host::flipRect(QRectF(m_txtTitle->geometry()), area.height());
    // Under the field, kept inside the view: above the field when there is
    // no room under it.
    double x = std::clamp(field.x(), 0.0, std::max(0.0, area.width() - box.width()));
    double y = field.y() - box.height();
    // With the field at y 50, 20 high, and a box 100 high in a 400 high view, y would be -50; the
    // box then moves to min(70, 300) = 70, the field's upper edge.
    if (y < 0)
        y = std::min(field.y() + field.height(), std::max(0.0, area.height() - box.height()));
    m_fontView->setGeometry(Host::flipRect(QRectF(QPointF(x, y), box), area.height()).toRect());
}

void DVDMenuEditorViewCtrl::controlTextDidChange()
{
    TextItemView* edited = m_editingTextView ? m_editingTextView.data() : m_pendingEditView.data();
    const double areaWidth = m_bkgView->width();
    const QRectF field = Host::flipRect(QRectF(m_txtTitle->geometry()), m_bkgView->height());
    const double textWidth =
        QFontMetricsF(m_txtTitle->font(), m_txtTitle).horizontalAdvance(m_txtTitle->text()) +
        kTitleFieldTextMargin;
    if (textWidth <= field.width())
        return; // fields never narrow while typing
    // Stops at the view's right edge: in a 640 wide view, a field at x 500 whose text needs 160
    // gets 140. The outer max keeps the present width if the field already reaches further.
    const double width =
        std::max(field.width(), field.x() + textWidth > areaWidth ? areaWidth - field.x() : textWidth);
    const QRectF wider(field.x(), field.y(), width, field.height());
    m_txtTitle->setGeometry(Host::flipRect(wider, m_bkgView->height()).toRect());
    if (edited)
        edited->setFrame(QRectF(wider.x() - 1, wider.y() - 1, wider.width() + 2, wider.height() + 2));
}

// Ends the edit and stores it in both the view and the layout. The pointers are cleared first, so
// a second call finds no edit and returns without writing.
void DVDMenuEditorViewCtrl::writeBackEdit()
{
    TextItemView* edited = m_editingTextView ? m_editingTextView.data() : m_pendingEditView.data();
    m_editingTextView = nullptr;
    m_pendingEditView = nullptr;
    if (!edited)
        return;
    const Lumivane::TextAttributes look = getFontSettingAttribute();
    const QString text = m_txtTitle->text();
    edited->setText(text, look);
    m_layout.writeTextEdit(layoutIndexOf(edited), text, m_fontView->family(), look.toDictionary(),
                           edited->frame());
}

// Unlike writeBackEdit, this forgets the edit: neither the item view nor the layout receives the
// field's text.
void DVDMenuEditorViewCtrl::hiddenFontlist()
{
    if (!m_fontView->isVisible() && !m_txtTitle->isVisible() && !m_editingTextView && !m_pendingEditView)
        return;
    m_txtTitle->hide();
    m_fontView->hide();
    m_fontView->closeColorPanel();
    m_editingTextView = nullptr;
    m_pendingEditView = nullptr;
}

// Restyles only the field; the item takes over the new look in writeBackEdit.
void DVDMenuEditorViewCtrl::fontChange()
{
    m_txtTitle->setFont(fieldFont(getFontSettingAttribute()));
}

// Replaces the field's whole style sheet, so all its other rules must be repeated here. HexArgb
// keeps the alpha: opaque red becomes #ffff0000.
void DVDMenuEditorViewCtrl::fontColorChange(const QColor& color)
{
    m_txtTitle->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(0, 0, 0, 90); border: none; "
                                             "padding: 0; color: %1; selection-background-color: %2; }")
                                  .arg(color.name(QColor::HexArgb), QColor(51, 213, 87).name()));
}

// Needs both the family and the attributes from the delegate; if either is missing, the font box
// stays as it is.
void DVDMenuEditorViewCtrl::setDefaultFont()
{
    TextItemView* edited = m_editingTextView ? m_editingTextView.data() : m_pendingEditView.data();
    if (!m_delegate || !edited)
        return;
    const std::optional<QString> family = m_delegate->getTextDefaultFontNameWithTextItemView(edited);
    const std::optional<Host::Dictionary> attributes =
        m_delegate->getTextDefaultFontAttributeWithTextItemView(edited);
    if (!family || !attributes)
        return;
    m_fontView->setFontListWithFontName(*family);
    m_fontView->showAttributes(Lumivane::TextAttributes::fromDictionary(*attributes));
    // Reads the attributes back from the font box, so it has to follow showAttributes.
    fontChange();
    fontColorChange(m_fontView->color());
}

void DVDMenuEditorViewCtrl::textItemResized(TextItemView* view)
{
    m_layout.textMoved(layoutIndexOf(view), view->frame());
}

void DVDMenuEditorViewCtrl::textItemDelete(TextItemView* view)
{
    // The layout decides first: if it refuses the deletion, the view stays and both lists still
    // match.
    const int index = layoutIndexOf(view);
    if (index < 0 || !m_layout.deleteText(index))
        return;
    m_items.removeAt(index);
    view->setDelegate(nullptr);
    view->hide();
    // The view is handling the key press that got it here.
    view->deleteLater();
}

// ---- resizing ----------------------------------------------------------------------------

bool DVDMenuEditorViewCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_bkgView || event->type() != QEvent::Resize || !m_layout.menuPage() ||
        QSizeF(m_bkgView->size()) == m_layout.viewSize())
        return QObject::eventFilter(watched, event);
    // Laid out afresh at the new size; a running edit is written back first
    // so that nothing typed is lost, and the selection follows its item.
    writeBackEdit();
    m_txtTitle->hide();
    m_fontView->hide();
    m_fontView->closeColorPanel();
    // The background and a null selection are not in m_items, so both give -1 and leave the
    // dictionary empty.
    const int selected = layoutIndexOf(qobject_cast<MenuItemViewBase*>(m_selectedItemView.data()));
    // Taken before the rebuild, since the old views and indexes cannot be relied on after it.
    const Host::Dictionary selectedDictionary =
        selected >= 0 ? m_layout.items().at(selected).dictionary : Host::Dictionary();
    const bool keepBackground = m_selectedItemView == m_bkgView;
    clearItemViews();
    m_layout.setMenuPage(m_layout.menuPage(), m_bkgView->size());
    buildItemViews();
    m_selectedItemView = keepBackground ? m_bkgView : nullptr;
    // An empty dictionary ends the loop at once. There is no break, so if several items compare
    // equal the last one stays selected.
    for (int i = 0; selectedDictionary && i < m_layout.items().size(); ++i) {
        if (m_layout.items().at(i).dictionary == selectedDictionary) {
            m_items[i]->setFocus(true);
            m_selectedItemView = m_items[i];
        }
    }
    // The event is passed on, so the background still handles its own resize.
    return QObject::eventFilter(watched, event);
}
