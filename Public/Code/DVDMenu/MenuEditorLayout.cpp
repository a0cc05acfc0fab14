/*
 * Turns a menu page's frames, buttons and texts into one flat list of items in view coordinates,
 * back to front, and carries edits of the texts back into page coordinates. Setting a page
 * rebuilds the list; hit tests then search it from the end, so what lies on top wins. Editing,
 * adding and deleting texts work only after a layout that found a page and two usable sizes, which
 * m_mapped records. The handle and drag helpers at the end keep no state and only compute on the
 * rectangles passed in.
 */
#include "BrennowCode/MenuEditorLayout.h"

#include "Trennic/MenuPageKeys.h"
#include "Trennic/ShellServices.h"

#include "Lumivane/TextAttributes.h"
#include "Quillon/OY_Logger.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Both sizes serve as divisors when rectangles are converted, so zero and negative values are
// refused. The finite check is what stops infinity, which would pass the test for being above
// zero.
bool isUsableEditorSize(const QSizeF& size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 &&
           size.height() > 0;
}

// NSPointInRect for an unflipped view: lower and left edges inside, upper and
// right ones outside.
bool editorRectHolds(const QRectF& rect, const QPointF& point)
{
    // With half-open edges, two touching rectangles never both claim a point on their common
    // border, and a rectangle of zero size holds no point.
    return point.x() >= rect.x() && point.x() < rect.x() + rect.width() && point.y() >= rect.y() &&
           point.y() < rect.y() + rect.height();
}

// When lo exceeds hi the result is hi, because the upper bound is applied last. dragFrame meets
// this case when a frame is larger than the view; std::clamp would be undefined there.
double clampEditorValue(double value, double lo, double hi)
{
    return std::min(std::max(value, lo), hi);
}

} // namespace

MenuEditorLayout::MenuEditorLayout() : m_measure(&MenuEditorLayout::measureText)
{}

// Rebuilds the whole list, so item indices obtained before this call no longer apply.
void MenuEditorLayout::setMenuPage(const Trennic::MenuPageRef& page, const QSizeF& viewSize)
{
    m_page = page;
    m_viewSize = viewSize;
    layOut();
}

void MenuEditorLayout::layOut()
{
    // List and flag are reset before the checks below, so each early return leaves an empty,
    // unmapped layout rather than items of the previous page.
    m_items.clear();
    m_mapped = false;
    if (!m_page)
        return;
    // Every rectangle is divided by the page size on the way in: without one
    // the items would all collapse onto the origin.
    if (!isUsableEditorSize(m_page->bgMediaSize())) {
        OY_Logger::share().logError(QStringLiteral("Menu editor: page without a background size (%@ x %@), "
                                                   "nothing laid out"),
                                    QString::number(m_page->bgMediaSize().width()),
                                    QString::number(m_page->bgMediaSize().height()));
        return;
    }
    if (!isUsableEditorSize(m_viewSize)) {
        OY_Logger::share().logError(QStringLiteral("Menu editor: empty view (%@ x %@), nothing laid out"),
                                    QString::number(m_viewSize.width()),
                                    QString::number(m_viewSize.height()));
        return;
    }
    // Set even if the page turns out to hold no items, so that addCustomText can put the first
    // text on an empty page.
    m_mapped = true;

    const Host::Array frames = m_page->frames();
    for (int f = 0; frames && f < frames.count(); ++f) {
        const Host::Dictionary frame = frames.dictionaryAt(f);
        if (!frame)
            continue;
        Item item;
        item.kind = ItemKind::Frame;
        item.dictionary = frame;
        item.rect = pageToView(frame.rect(Trennic::memn_frameRect));
        item.coreRect = pageToView(frame.rect(Trennic::menu_frameHotRect));
        // The position in the page's own array, which can differ from the item index because null
        // entries are skipped: with frames A, null, B, the item for B has index 1 but frameIndex
        // 2.
        item.frameIndex = f;
        m_items.append(item);
    }

    const std::pair<Host::Dictionary, ButtonRole> buttons[] = {
        {m_page->btnPlay(), ButtonRole::Play},
        {m_page->btnPre(), ButtonRole::Previous},
        {m_page->btnNext(), ButtonRole::Next},
    };
    for (const auto& [button, role] : buttons) {
        if (!button)
            continue;
        Item item;
        item.kind = ItemKind::Button;
        item.button = role;
        item.dictionary = button;
        item.rect = pageToView(button.rect(Trennic::menu_buttonRect));
        m_items.append(item);
    }

    auto addText = [this](const Host::Dictionary& text, ItemKind kind) {
        if (!text)
            return;
        Item item;
        item.kind = kind;
        item.dictionary = text;
        item.rect = pageToView(text.rect(Trennic::menu_textRect));
        m_items.append(item);
    };
    // Custom texts come before template texts, so where the two overlap itemAt finds the template
    // text.
    for (const auto& [texts, kind] : {std::pair{m_page->cusTexts(), ItemKind::CustomText},
                                      std::pair{m_page->texts(), ItemKind::TemplateText}}) {
        for (int t = 0; texts && t < texts.count(); ++t)
            addText(texts.dictionaryAt(t), kind);
    }
    addText(m_page->txtPlay(), ItemKind::PlayText);
    addText(m_page->txtScenes(), ItemKind::ScenesText);
}

// Walks from the last item to the first, since later items lie on top. Returns -1 when no item
// holds the point.
int MenuEditorLayout::itemAt(const QPointF& point) const
{
    for (int i = int(m_items.size()) - 1; i >= 0; --i) {
        if (editorRectHolds(m_items[i].rect, point))
            return i;
    }
    return -1;
}

// Only the topmost item is asked: a text or button lying over a frame hides that frame from this
// lookup.
int MenuEditorLayout::frameIndexAt(const QPointF& point) const
{
    const int index = itemAt(point);
    return index < 0 ? -1 : m_items[index].frameIndex;
}

QRectF MenuEditorLayout::pageToView(const QRectF& rect) const
{
    if (!m_page)
        return {};
    return Trennic::MenuPreviewGeometry::rectExchangeWithSrcRect(rect, m_page->bgMediaSize(), m_viewSize);
}

QRectF MenuEditorLayout::viewToPage(const QRectF& rect) const
{
    if (!m_page)
        return {};
    return Trennic::MenuPreviewGeometry::rectExchangeWithSrcRect(rect, m_viewSize, m_page->bgMediaSize());
}

// Requiring m_mapped as well as a valid index means that layOut has checked the page and view
// sizes before viewToPage divides by one of them.
bool MenuEditorLayout::isTextIndex(int index) const
{
    return m_mapped && index >= 0 && index < m_items.size() && m_items[index].isText();
}

void MenuEditorLayout::writeTextEdit(int index, const QString& text, const QString& fontName,
                                     const Host::Dictionary& attributes, const QRectF& rect)
{
    if (!isTextIndex(index))
        return;
    Item& item = m_items[index];
    item.dictionary.setValue(Trennic::menu_text, text);
    item.dictionary.setValue(Trennic::menu_textfontname, fontName);
    item.dictionary.setValue(Trennic::menu_textAttribute, QVariant::fromValue(attributes));
    textMoved(index, rect);
}

// Takes the rectangle in view coordinates. The item keeps it as given, so hit tests follow at once
// without a new layout, while the dictionary receives the page version. A hot rectangle is updated
// only if the text already has one; none is created.
void MenuEditorLayout::textMoved(int index, const QRectF& rect)
{
    if (!isTextIndex(index))
        return;
    Item& item = m_items[index];
    item.rect = rect;
    const QRectF pageRect = viewToPage(rect);
    item.dictionary.setValue(Trennic::menu_textRect, pageRect);
    if (item.dictionary.contains(Trennic::menu_textHotRect))
        item.dictionary.setValue(Trennic::menu_textHotRect, pageRect);
}

// Returns the index of the new item, or -1 if nothing was added. A null string is refused, but an
// empty one that is not null is accepted.
int MenuEditorLayout::addCustomText(const QString& text, const Host::Dictionary& attributes,
                                    const QString& fontName, const QRectF& rect)
{
    if (text.isNull() || !m_page || !m_mapped)
        return -1;
    const double w = m_viewSize.width();
    const double h = m_viewSize.height();
    Host::Array cusTexts = m_page->cusTexts();
    QRectF frame = rect;
    // One missing coordinate replaces both. Successive texts step right and down from the upper
    // left: in a 720 x 480 view the first goes to (18, 456), the second to (36, 432).
    if (frame.x() < 0.01 || frame.y() < 0.01) {
        const int n = (cusTexts ? cusTexts.count() : 0) + 1;
        frame.moveTo(w * n / 40, h - h * n / 20);
    }
    if (frame.width() < 0.01 || frame.height() < 0.01) {
        frame.setSize(m_measure ? m_measure(text, attributes, m_viewSize, m_page->uiSize()) : QSizeF());
        // y grows upwards, so a tall text may stick out at the top. At y 456 with height 40 it
        // would reach 496 in a 480 high view, and is lowered to 440.
        if (frame.y() + frame.height() > h)
            frame.moveTop(h - frame.height());
    }

    Host::Dictionary dictionary = Host::Dictionary::make();
    dictionary.setValue(Trennic::menu_text, text);
    dictionary.setValue(Trennic::menu_textAttribute, QVariant::fromValue(attributes));
    dictionary.setValue(Trennic::menu_textfontname, fontName);
    dictionary.setValue(Trennic::menu_textRect, viewToPage(frame));
    // deleteText removes only texts whose type is present and 0; without this entry the new text
    // could not be deleted.
    dictionary.setValue(Trennic::menu_textType, qint64(0));
    if (!cusTexts) {
        cusTexts = Host::Array::make();
        m_page->setCusTexts(cusTexts);
    }
    cusTexts.append(QVariant::fromValue(dictionary));

    // The disc draws custom texts in their array's order, below the
    // template texts: the new one goes after the last custom text.
    int at = 0;
    // Relies on the declared order of ItemKind, with frames and buttons ranking below CustomText
    // and the other texts above it. With two frames, three buttons and one custom text the new
    // item gets index 6, and the items behind it move up by one.
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind <= ItemKind::CustomText)
            at = i + 1;
    }
    Item item;
    item.kind = ItemKind::CustomText;
    item.dictionary = dictionary;
    item.rect = frame;
    m_items.insert(at, item);
    return at;
}

// Removes the text from both the page's array and the item list, which must stay in step. Items
// behind it move down by one index. Returns false, with nothing changed, for a text whose type is
// missing or not 0.
bool MenuEditorLayout::deleteText(int index)
{
    if (!isTextIndex(index))
        return false;
    const Host::Dictionary dictionary = m_items[index].dictionary;
    if (!dictionary.contains(Trennic::menu_textType) || dictionary.integer(Trennic::menu_textType, -1) != 0)
        return false;
    Host::Array cusTexts = m_page->cusTexts();
    if (cusTexts)
        cusTexts.removeIdentical(QVariant::fromValue(dictionary));
    m_items.removeAt(index);
    return true;
}

// Replaces measureText, the default, as the source of sizes for texts added without one.
void MenuEditorLayout::setTextMeasure(TextMeasure measure)
{
    m_measure = std::move(measure);
}

// The width is that of the longest line, the height the line spacing times the number of lines; an
// empty text still counts as one line. The result is scaled from uiSize to the view: 100 wide in a
// 720 wide uiSize becomes 50 in a 360 wide view.
QSizeF MenuEditorLayout::measureText(const QString& text, const Host::Dictionary& attributes,
                                     const QSizeF& viewSize, const QSizeF& uiSize)
{
    if (!Lumivane::TextAttributes::canRenderText())
        return {};
    // The renderer's natural size (HXTextMenuElement without a frame): one
    // point per pixel of uiSize.
    const QFontMetricsF metrics = Lumivane::TextAttributes::fromDictionary(attributes).fontMetrics();
    const QStringList lines = text.split(QLatin1Char('\n'));
    double width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const double height = metrics.lineSpacing() * double(lines.size());
    // Without a usable uiSize the view size stands in, which makes the scale 1.
    const QSizeF ui = isUsableEditorSize(uiSize) ? uiSize : viewSize;
    if (!isUsableEditorSize(ui))
        return {width, height};
    return {width * viewSize.width() / ui.width(), height * viewSize.height() / ui.height()};
}

// The point is relative to the item's lower left corner. Handles 1 to 3 run along the top from
// left to right, 4 and 5 sit at the sides, 6 to 8 along the bottom. Where squares overlap on a
// small item the lower number wins. Any other point, even one outside the item, gives kMoveHandle,
// so the item must be hit-tested beforehand.
int MenuEditorLayout::handleAt(const QPointF& point, const QSizeF& itemSize)
{
    const double w = itemSize.width();
    const double h = itemSize.height();
    const QPointF corners[] = {
        {0, h - kHandleSide},
        {(w - kHandleSide) / 2, h - kHandleSide},
        {w - kHandleSide, h - kHandleSide},
        {0, (h - kHandleSide) / 2},
        {w - kHandleSide, (h - kHandleSide) / 2},
        {0, 0},
        {(w - kHandleSide) / 2, 0},
        {w - kHandleSide, 0},
    };
    for (int i = 0; i < 8; ++i) {
        if (editorRectHolds(QRectF(corners[i], QSizeF(kHandleSide, kHandleSide)), point))
            return i + 1;
    }
    return kMoveHandle;
}

// Computes the new frame from the given one plus delta, so delta must be measured from that same
// frame.
QRectF MenuEditorLayout::dragFrame(int handle, const QRectF& frame, const QPointF& delta,
                                   const QSizeF& backgroundSize)
{
    const double dx = float(delta.x());
    const double dy = float(delta.y());
    const double x = frame.x();
    const double y = frame.y();
    const double w = frame.width();
    const double h = frame.height();
    const double r = x + w;
    const double t = y + h;
    const double sw = backgroundSize.width();
    const double sh = backgroundSize.height();
    const double minW = kMinTextWidth;
    const double minH = kMinTextHeight;

    // The left-edge handles clamp x and width each on its own, as the editor
    // always did: at the left border the right edge shifts by the clamped
    // amount.
    const double leftX = clampEditorValue(x + dx, 0, r - minW);
    // Capped at r, the distance from the view's left border to the right edge. With x 10, w 100
    // and dx -30, leftX becomes 0 and leftW 110 instead of 130.
    const double leftW = std::min(std::max(w - dx, minW), r);
    // The border outranks the minimum: if less than kMinTextWidth remains to the right of x, the
    // width is that remainder.
    const double rightW = std::min(std::max(w + dx, minW), sw - x);
    const double topH = std::min(std::max(h + dy, minH), sh - y);
    const double bottomY = clampEditorValue(y + dy, 0, t - minH);
    const double bottomH = std::min(std::max(h - dy, minH), t);

    switch (handle) {
    case 1:
        return {leftX, y, leftW, topH};
    case 2:
        return {x, y, w, topH};
    case 3:
        return {x, y, rightW, topH};
    case 4:
        return {leftX, y, leftW, h};
    case 5:
        return {x, y, rightW, h};
    case 6:
        return {leftX, bottomY, leftW, bottomH};
    case 7:
        return {x, bottomY, w, bottomH};
    case 8:
        return {x, bottomY, rightW, bottomH};
    case kMoveHandle:
        // The size is kept. A frame wider than the view ends up flush with its right border: width
        // 800 in a 720 wide view gives x -80 whatever the delta.
        return {clampEditorValue(x + dx, 0, sw - w), clampEditorValue(y + dy, 0, sh - h), w, h};
    default:
        return frame;
    }
}
