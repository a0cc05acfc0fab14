/*
 * Draws a search field with a button at each end and turns clicks on those buttons into a search
 * or a clear. The cell holds the geometry: fixed-size button rectangles at the two ends and a text
 * rectangle derived from the gap between them. The field tests the mouse against the same button
 * rectangles that the cell draws into, so the picture and the clickable area agree. From press to
 * release the field remembers the button in m_pressed, passes the pressed state to the cell and
 * repaints.
 */
#include "Foundation/MGSearchFieldCell.h"

#include "Foundation/CellDrawing.h"
#include "Host/LocalizedString.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor searchGrey(49, 49, 49);
constexpr double searchButtonSize = 16;
constexpr double cancelButtonSize = 14;
constexpr double buttonInset = 4;

QString searchPlaceholder()
{
    const Host::StringTable& table = Host::StringTable::named(QStringLiteral("Localizable"));
    const QString key = QStringLiteral("Search");
    // Without a table entry the placeholder is an empty string, not the key itself.
    return table.contains(key) ? table.value(key) : QString();
}

} // namespace

MGSearchFieldCell::MGSearchFieldCell()
    : m_imageName(QStringLiteral("MainSlice")), m_mgTextfieldCell(std::make_unique<MGTextFieldCell>())
{
    setDrawsBackground(false);
    setTextColor(searchGrey);
    setPlaceholderColor(searchGrey);
    setPlaceholderString(searchPlaceholder());
}

MGSearchFieldCell::~MGSearchFieldCell() = default;

QRectF MGSearchFieldCell::searchButtonRectForBounds(const QRectF& bounds)
{
    return QRectF(bounds.left() + buttonInset, bounds.center().y() - searchButtonSize / 2, searchButtonSize,
                  searchButtonSize);
}

QRectF MGSearchFieldCell::cancelButtonRectForBounds(const QRectF& bounds)
{
    return QRectF(bounds.right() - buttonInset - cancelButtonSize, bounds.center().y() - cancelButtonSize / 2,
                  cancelButtonSize, cancelButtonSize);
}

QRectF MGSearchFieldCell::searchTextRectForBounds(const QRectF& bounds) const
{
    // The system's rectangle runs between the two buttons.
    const QRectF search = searchButtonRectForBounds(bounds);
    const QRectF cancel = cancelButtonRectForBounds(bounds);
    // With bounds 200 wide at x 0, the search button spans 4 to 20 and the cancel button 182 to
    // 196. The gap is then 22 to 180, and the shift by 5 and the cut by 8 leave text from 27 to
    // 177. The max() below keeps a very narrow field from getting a negative width.
    QRectF rect(search.right() + 2, bounds.top(), cancel.left() - 2 - (search.right() + 2), bounds.height());
    rect.translate(5, 0);
    rect.setWidth(std::max(0.0, rect.width() - 8));
    return rect;
}

QRectF MGSearchFieldCell::drawingRectForBounds(const TextFieldCellFrame& frame) const
{
    QRectF rect = searchTextRectForBounds(frame.bounds);
    const double natural = lineHeight(frame.font);
    if (rect.height() > natural) {
        // The move has to come before setHeight(), because it reads the old height: 22 high with a
        // 14 high line moves down by 4.
        rect.moveTop(rect.top() + (rect.height() - natural) / 2);
        rect.setHeight(natural);
    }
    return rect;
}

void MGSearchFieldCell::drawWithFrame(QPainter& painter, const TextFieldCellFrame& frame) const
{
    m_mgTextfieldCell->drawBackgroundWithFrame(painter, frame.bounds);
    const QString search =
        m_searchPressed ? QStringLiteral("SearchBtn_Hover_") : QStringLiteral("SearchBtn_normal_");
    CellDrawing::drawSlice(painter, searchButtonRectForBounds(frame.bounds), search, m_imageName, 0);
    // The cancel button appears only with text in the field; buttonAt() tests the same condition,
    // so an undrawn button cannot be hit.
    if (!frame.text.isEmpty()) {
        const QString cancel =
            m_cancelPressed ? QStringLiteral("Slice-picture-29_") : QStringLiteral("Slice-picture-27_");
        CellDrawing::drawSlice(painter, cancelButtonRectForBounds(frame.bounds), cancel, m_imageName, 0);
    }
}

void MGSearchFieldCell::drawWithSliceName(QPainter& painter, const QString& sliceName,
                                          const QRectF& frame) const
{
    MGTextFieldCell::drawSliceInMode(painter, frame, sliceName, m_imageName, m_drawMode);
}

void MGSearchFieldCell::setUpFieldEditorAttributes(FieldEditorAttributes& attributes) const
{
    // The base resets the caret colour, so the grey must be set after this call.
    TextFieldCell::setUpFieldEditorAttributes(attributes);
    attributes.insertionPointColor = searchGrey;
}

MGSearchField::MGSearchField(QWidget* parent) : CellTextField(std::make_unique<MGSearchFieldCell>(), parent)
{}

MGSearchField::Button MGSearchField::buttonAt(const QPointF& point) const
{
    const QRectF bounds(0, 0, width(), height());
    if (MGSearchFieldCell::searchButtonRectForBounds(bounds).contains(point))
        return Button::Search;
    if (!text().isEmpty() && MGSearchFieldCell::cancelButtonRectForBounds(bounds).contains(point))
        return Button::Cancel;
    return Button::None;
}

void MGSearchField::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? buttonAt(event->position()) : Button::None;
    if (m_pressed == Button::None) {
        CellTextField::mousePressEvent(event);
        return;
    }
    searchCell().setSearchButtonPressed(m_pressed == Button::Search);
    searchCell().setCancelButtonPressed(m_pressed == Button::Cancel);
    update();
}

void MGSearchField::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed == Button::None) {
        CellTextField::mouseMoveEvent(event);
        return;
    }
    // Dragging off the pressed button shows it released and dragging back shows it pressed again.
    // Sliding on to the other button lights neither.
    const bool inside = buttonAt(event->position()) == m_pressed;
    searchCell().setSearchButtonPressed(inside && m_pressed == Button::Search);
    searchCell().setCancelButtonPressed(inside && m_pressed == Button::Cancel);
    update();
}

void MGSearchField::mouseReleaseEvent(QMouseEvent* event)
{
    // The press is ended before anything else runs, so slots called by clear() or returnPressed()
    // find none in progress.
    const Button pressed = m_pressed;
    m_pressed = Button::None;
    if (pressed == Button::None) {
        CellTextField::mouseReleaseEvent(event);
        return;
    }
    searchCell().setSearchButtonPressed(false);
    searchCell().setCancelButtonPressed(false);
    update();
    // Letting go away from the pressed button abandons the click. On the search button it is
    // reported with the same signal as the Return key.
    if (buttonAt(event->position()) != pressed)
        return;
    if (pressed == Button::Cancel)
        clear();
    else
        emit returnPressed();
}
