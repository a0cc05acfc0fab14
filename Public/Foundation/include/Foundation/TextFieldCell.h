#pragma once

// The painter behind a text field's look, and the line edit that uses one.
// The line edit keeps the text, the editing and the caret; the cell decides
// where the text sits, what is drawn under it, the colours and the focus
// ring. Text fields are flipped views: geometry is in the field's own
// coordinates with y growing downwards, as in Qt. GUI thread only.

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;
class QTimer;

// What a cell knows of its field when it lays out or draws.
struct TextFieldCellFrame
{
    QRectF bounds; // the field's bounds, origin at 0, 0
    QFont font;
    QString text; // the value
    bool enabled = true;
    bool editing = false; // the field has the keyboard focus
};

// What a cell sets up in the editor of its field before editing starts.
struct FieldEditorAttributes
{
    std::optional<QColor> insertionPointColor; // none: the text colour
};

class TextFieldCell
{
public:
    virtual ~TextFieldCell() = default;

    // The height of one line of the font, which is the natural height of a
    // one-line value.
    static double lineHeight(const QFont& font);
    // The system's rectangles: the bounds less 2 points on each side.
    virtual QRectF titleRectForBounds(const TextFieldCellFrame& frame) const;
    virtual QRectF drawingRectForBounds(const TextFieldCellFrame& frame) const;
    // Where the field lays out its line (top-aligned): the title rectangle
    // while shown, the drawing rectangle while edited unless a cell moves
    // the editor.
    virtual QRectF textRect(const TextFieldCellFrame& frame) const;

    // Everything under the text: the background when the cell draws one.
    virtual void drawWithFrame(QPainter& painter, const TextFieldCellFrame& frame) const;
    virtual void setUpFieldEditorAttributes(FieldEditorAttributes& attributes) const;
    // Whether the field shows the system's focus ring while it has the
    // keyboard focus.
    virtual bool showsFocusRing() const { return true; }

    virtual void setHighlighted(bool value) { m_highlighted = value; }
    bool isHighlighted() const { return m_highlighted; }

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color) { m_textColor = color; }
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool value) { m_drawsBackground = value; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    QString placeholderString() const { return m_placeholderString; }
    void setPlaceholderString(const QString& text) { m_placeholderString = text; }
    // The text colour at half opacity unless set.
    QColor placeholderColor() const;
    void setPlaceholderColor(const QColor& color) { m_placeholderColor = color; }

private:
    QColor m_textColor{218, 218, 218};
    QColor m_backgroundColor{Qt::white};
    QString m_placeholderString;
    std::optional<QColor> m_placeholderColor;
    bool m_drawsBackground = false;
    bool m_highlighted = false;
};

// A QLineEdit drawn by a cell: the cell's background, then the line in the
// cell's text rectangle and colour, the caret in the editor's colour, then
// the focus ring when the cell shows one.
class CellTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit CellTextField(std::unique_ptr<TextFieldCell> cell, QWidget* parent = nullptr);
    ~CellTextField() override;

    TextFieldCell& cell() const { return *m_cell; }
    TextFieldCellFrame cellFrame() const;
    // Applies the cell's text rectangle, colours and placeholder; call after
    // changing the cell's settings (the field does it on resize and focus).
    void updateFromCell();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restartCaret();

    std::unique_ptr<TextFieldCell> m_cell;
    FieldEditorAttributes m_editor;
    QTimer* m_caretTimer;
    bool m_caretShown = true;
};
