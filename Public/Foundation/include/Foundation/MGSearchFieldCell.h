#pragma once

// The skinned search field: slice-drawn search and cancel buttons around the
// line, a grey caret, text and placeholder, no focus ring. GUI thread.

#include "Foundation/MGTextFieldCell.h"
#include "Foundation/TextFieldCell.h"

#include <memory>

class MGSearchFieldCell : public TextFieldCell
{
public:
    // As an interface file sets it up: image "MainSlice", draw mode 1, the
    // search and cancel button slices, an inner MGTextFieldCell without
    // slice names, the placeholder "Search" (localized; empty when there is
    // no translation) and the text in grey 49.
    MGSearchFieldCell();
    ~MGSearchFieldCell() override;

    // The search button (16 x 16) near the left edge, the cancel button
    // (14 x 14) near the right edge, both centred vertically.
    static QRectF searchButtonRectForBounds(const QRectF& bounds);
    static QRectF cancelButtonRectForBounds(const QRectF& bounds);
    // Between the buttons, moved 5 points right and made 8 points narrower.
    QRectF searchTextRectForBounds(const QRectF& bounds) const;
    QRectF drawingRectForBounds(const TextFieldCellFrame& frame) const override;

    // The inner cell's background, then the search button and, with a
    // value, the cancel button, each pressed while the pointer holds it.
    void drawWithFrame(QPainter& painter, const TextFieldCellFrame& frame) const override;
    // The slice of the cell's image in its draw mode.
    void drawWithSliceName(QPainter& painter, const QString& sliceName, const QRectF& frame) const;
    void setUpFieldEditorAttributes(FieldEditorAttributes& attributes) const override;
    bool showsFocusRing() const override { return false; }

    MGTextFieldCell& mgTextfieldCell() const { return *m_mgTextfieldCell; }
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& name) { m_imageName = name; }
    QString normalSliceName() const { return m_normalSliceName; }
    void setNormalSliceName(const QString& name) { m_normalSliceName = name; }
    QString highlightSliceName() const { return m_highlightSliceName; }
    void setHighlightSliceName(const QString& name) { m_highlightSliceName = name; }
    qint64 drawMode() const { return m_drawMode; }
    void setDrawMode(qint64 value) { m_drawMode = value; }

    bool isSearchButtonPressed() const { return m_searchPressed; }
    void setSearchButtonPressed(bool value) { m_searchPressed = value; }
    bool isCancelButtonPressed() const { return m_cancelPressed; }
    void setCancelButtonPressed(bool value) { m_cancelPressed = value; }

private:
    QString m_imageName;
    std::unique_ptr<MGTextFieldCell> m_mgTextfieldCell;
    QString m_normalSliceName;
    QString m_highlightSliceName;
    qint64 m_drawMode = 1;
    bool m_searchPressed = false;
    bool m_cancelPressed = false;
};

// The search field: a click on the search button sends returnPressed, one on
// the cancel button clears the text.
class MGSearchField : public CellTextField
{
    Q_OBJECT
public:
    explicit MGSearchField(QWidget* parent = nullptr);

    MGSearchFieldCell& searchCell() const { return static_cast<MGSearchFieldCell&>(cell()); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    enum class Button { None, Search, Cancel };
    Button buttonAt(const QPointF& point) const;
    Button m_pressed = Button::None;
};
