#pragma once

// Where a drag over the title list would land: a pure function of the rows'
// geometry and states, the pointer and the kind of drag, so that every case
// can be checked without a widget. FileTableView feeds it and applies the
// answer.
//
// Coordinates are the list view's own, y growing upwards (rows' frames as
// the list controller places them). Any thread; no state.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace FileTableDrop {

// Drag operations as the drop target answers them.
enum Operation : int {
    OperationNone = 0,
    OperationCopy = 1,
    OperationMove = 16,
};

// One row of the controller's row list, in order.
struct Row
{
    QRectF frame;         // in the list view, y up
    bool isChild = false; // a child row of a group (level 1)
    bool hidden = false;  // a child of a collapsed group
    bool selected = false;
};

struct Query
{
    QList<Row> rows;
    double listWidth = 0;
    double listHeight = 0;
    int focusIndex = -1;    // the focus row in rows; -1 without focus
    QPointF pointer;        // in the list view, y up
    bool forbidden = false; // drops are switched off
    bool internal = false;  // a drag of this list's rows (the selection)
    bool hasFiles = false;  // the drag carries file paths
    QStringList files;
    // The file-type test for dropped paths (the video and picture extension
    // lists); without one no file qualifies.
    std::function<bool(const QString& path)> isSupportedFile;
};

struct Answer
{
    int target = -1;            // row to drop onto or group to insert into; -1: top level
    qint64 index = -1;          // insertion index; -1 beside the list
    std::optional<QRectF> mark; // the insertion mark's frame; none: hidden
    int operation = OperationNone;

    bool operator==(const Answer&) const = default;
};

// The row's group row (the nearest top-level row before it); -1 for a
// top-level row or an index out of range.
int parentIndex(const QList<Row>& rows, int index);
// The number of top-level rows before the row.
int topLevelPosition(const QList<Row>& rows, int index);

// The drop position for the query. Refusals (forbidden, no known type, no
// supported file) hide the mark and point nowhere.
Answer dropPosition(const Query& query);

} // namespace FileTableDrop
