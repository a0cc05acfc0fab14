#pragma once

// The check boxes of table rows: a slice from "MainSlice" for on and off,
// centred in the cell, hidden row by row. Not QObjects: CheckCellDelegate
// paints through them. Frames are in the table's coordinates (y down). Main
// thread only.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

// What a point in a cell means to the table (flags of one value).
namespace TableCellHit {
enum : int {
    None = 0,
    ContentArea = 1,
    EditableTextArea = 2,
    TrackableArea = 4,
    CheckArea = 0x10000, // the point toggles a check box
};
// A plain button cell: inside the frame, content and trackable.
int buttonHitTest(const QPointF& point, const QRectF& frame);
} // namespace TableCellHit

class TableViewCheckCell
{
public:
    enum State { NSMixedState = -1, NSOffState = 0, NSOnState = 1 };

    TableViewCheckCell() = default;
    // A copy is never hidden.
    TableViewCheckCell(const TableViewCheckCell& other);
    TableViewCheckCell& operator=(const TableViewCheckCell& other);
    virtual ~TableViewCheckCell() = default;
    virtual std::unique_ptr<TableViewCheckCell> clone() const;

    bool hidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // The slice for the state: any state but off shows the on picture.
    QString sliceNameForState() const;
    // Where a picture of that size goes: centred, offsets cut to whole points.
    static QRectF imageRectForFrame(const QRectF& frame, const QSizeF& imageSize);

    // Nothing when hidden; half opacity when disabled.
    void drawWithFrame(const QRectF& frame, QPainter& painter) const;
    // Inside a shown cell: trackable with the check flag; elsewhere a plain
    // button cell's answer without the editable-text flag.
    int hitTest(const QPointF& point, const QRectF& frame) const;

protected:
    virtual QString onSliceName() const { return QStringLiteral("Slice-picture-113_"); }
    virtual QString offSliceName() const { return QStringLiteral("Slice-picture-109_"); }

private:
    bool m_hidden = false;
    int m_state = NSOffState;
    bool m_enabled = true;
};

// The same check box with the second picture pair.
class MGTableViewCheckCell : public TableViewCheckCell
{
public:
    std::unique_ptr<TableViewCheckCell> clone() const override;

protected:
    QString onSliceName() const override { return QStringLiteral("Slice-picture-121_"); }
    QString offSliceName() const override { return QStringLiteral("Slice-picture-119_"); }
};
