/*
 * Joins a cell, which decides where text goes and what is painted around it, to a QLineEdit that
 * does the editing. The field describes its state in a TextFieldCellFrame, and updateFromCell()
 * turns the cell's answer into text margins, palette and placeholder. That has to run again
 * whenever something in the frame changes, hence the calls on text, size, focus, font and enabled
 * changes. Painting goes in layers: the cell, the line edit, then the field's own caret and focus
 * ring.
 */
#include "Foundation/TextFieldCell.h"

#include "Foundation/CellDrawing.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QTimer>

double TextFieldCell::lineHeight(const QFont& font)
{
    return QFontMetricsF(font).lineSpacing();
}

QRectF TextFieldCell::titleRectForBounds(const TextFieldCellFrame& frame) const
{
    return drawingRectForBounds(frame);
}

QRectF TextFieldCell::drawingRectForBounds(const TextFieldCellFrame& frame) const
{
    return frame.bounds.adjusted(2, 0, -2, 0);
}

QRectF TextFieldCell::textRect(const TextFieldCellFrame& frame) const
{
    // Subclasses can place the line differently at rest and during editing by overriding one of
    // the two rectangles.
    return frame.editing ? drawingRectForBounds(frame) : titleRectForBounds(frame);
}

void TextFieldCell::drawWithFrame(QPainter& painter, const TextFieldCellFrame& frame) const
{
    if (m_drawsBackground)
        painter.fillRect(frame.bounds, m_backgroundColor);
}

QColor TextFieldCell::placeholderColor() const
{
    if (m_placeholderColor)
        return *m_placeholderColor;
    // Without a colour of its own the placeholder takes the text colour at half its alpha, so
    // opaque text gives 0.5.
    QColor color = m_textColor;
    color.setAlphaF(color.alphaF() * 0.5f);
    return color;
}

void TextFieldCell::setUpFieldEditorAttributes(FieldEditorAttributes& attributes) const
{
    attributes.insertionPointColor.reset();
}

namespace {

// QLineEdit draws its caret in the text colour; with a zero-width caret from
// this style the field draws its own in the editor's colour.
class HiddenCaretStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the style it wraps, so it gets a new instance by name and not
    // the application's own style object.
    HiddenCaretStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QStyle* hiddenCaretStyle()
{
    // One instance serves all fields. QWidget::setStyle() does not take ownership, so the style
    // needs the parent given to it here, and the application object must exist before the first
    // field.
    static QStyle* style = [] {
        auto* made = new HiddenCaretStyle;
        made->setParent(qApp); // lives as long as the application
        return made;
    }();
    return style;
}

// QLineEdit's own inset of its line inside the text margins.
constexpr int lineEditHorizontalMargin = 2;
constexpr int lineEditVerticalMargin = 1;

} // namespace

CellTextField::CellTextField(std::unique_ptr<TextFieldCell> cell, QWidget* parent)
    : QLineEdit(parent), m_cell(std::move(cell)), m_caretTimer(new QTimer(this))
{
    setFrame(false);
    setStyle(hiddenCaretStyle());
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette pal = palette();
    // A transparent base lets the cell's background show through when the line edit paints over
    // it.
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    connect(m_caretTimer, &QTimer::timeout, this, [this] {
        m_caretShown = !m_caretShown;
        update();
    });
    connect(this, &QLineEdit::cursorPositionChanged, this, &CellTextField::restartCaret);
    connect(this, &QLineEdit::textChanged, this, [this] {
        updateFromCell(); // some cells place the line by its value
        restartCaret();
    });
    updateFromCell();
}

CellTextField::~CellTextField() = default;

TextFieldCellFrame CellTextField::cellFrame() const
{
    TextFieldCellFrame frame;
    frame.bounds = QRectF(0, 0, width(), height());
    frame.font = font();
    frame.text = text();
    frame.enabled = isEnabled();
    frame.editing = hasFocus();
    return frame;
}

void CellTextField::updateFromCell()
{
    const TextFieldCellFrame frame = cellFrame();
    const QRectF rect = m_cell->textRect(frame);
    // The line edit adds its own inset to the margins, so it is taken off first. In bounds of 100
    // by 22, a text rectangle at (2, 4) sized 96 by 14 gives margins of 0, 3, 0 and 3. A rectangle
    // touching the left edge gives -2, which cancels the inset.
    const QMarginsF margins(rect.left() - lineEditHorizontalMargin, rect.top() - lineEditVerticalMargin,
                            frame.bounds.right() - rect.right() - lineEditHorizontalMargin,
                            frame.bounds.bottom() - rect.bottom() - lineEditVerticalMargin);
    setTextMargins(margins.toMargins());
    m_editor = {};
    m_cell->setUpFieldEditorAttributes(m_editor);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, m_cell->textColor());
    QColor disabled = m_cell->textColor(); // disabled controls show at half strength
    disabled.setAlphaF(disabled.alphaF() * 0.5f);
    pal.setColor(QPalette::Disabled, QPalette::Text, disabled);
    pal.setColor(QPalette::PlaceholderText, m_cell->placeholderColor());
    // Setting an equal palette again would cause needless change events and repaints, as this runs
    // on each text change.
    if (pal != palette())
        setPalette(pal);
    if (placeholderText() != m_cell->placeholderString())
        setPlaceholderText(m_cell->placeholderString());
}

void CellTextField::restartCaret()
{
    // Typing or moving the cursor starts the blink afresh with the caret visible. A flash time of
    // 1000 ms toggles it every 500 ms; zero or less leaves it steadily shown.
    m_caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_caretTimer->start(flash / 2);
    else
        m_caretTimer->stop();
    update();
}

void CellTextField::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before QLineEdit opens its own, since a widget can
        // have only one active painter at a time.
        QPainter painter(this);
        m_cell->drawWithFrame(painter, cellFrame());
    }
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    if (hasFocus() && m_caretShown && !hasSelectedText() && isEnabled()) {
        // cursorRect() is 5 points either side of the caret's x.
        const QRect caret = cursorRect();
        const QColor color = m_editor.insertionPointColor.value_or(m_cell->textColor());
        painter.fillRect(QRectF(caret.left() + 5, caret.top(), 1, caret.height() - 1), color);
    }
    if (m_cell->showsFocusRing() && CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
}

void CellTextField::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    updateFromCell();
}

void CellTextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The base handler comes first, then the margins are worked out again, because the cell may
    // use another rectangle while the field has focus.
    updateFromCell();
    restartCaret();
}

void CellTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    updateFromCell();
    restartCaret();
}

void CellTextField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange)
        updateFromCell();
}
