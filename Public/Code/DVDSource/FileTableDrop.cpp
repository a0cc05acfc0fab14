/*
 * Works out from plain row data and a pointer position where a drag over the title list would
 * land, without touching widgets. dropPosition turns away unusable drags, finds the rows around
 * the pointer, converts them to a container and an index in it, and last cancels moves that would
 * change nothing. Coordinates are y-up: a frame's y is its bottom edge, and later rows lie lower.
 * A target is a row index, or -1 for the top level.
 */
#include "BrennowCode/FileTableDrop.h"

namespace FileTableDrop {

namespace {

constexpr double kCaretHeight = 3;
constexpr double kTopBand = 5;
constexpr double kChildIndent = 50;

Answer refused(qint64 index = -1)
{
    Answer answer;
    answer.index = index;
    return answer;
}

QRectF caret(double x, double y, double width)
{
    return {x, y, width, kCaretHeight};
}

int selectedCount(const QList<Row>& rows)
{
    int count = 0;
    for (const Row& row : rows)
        count += row.selected ? 1 : 0;
    return count;
}

} // namespace

// The parent is the nearest row above that is no child, so children must directly follow their
// group in the list.
int parentIndex(const QList<Row>& rows, int index)
{
    if (index < 0 || index >= rows.size() || !rows[index].isChild)
        return -1;
    for (int i = index - 1; i >= 0; --i)
        if (!rows[i].isChild)
            return i;
    return -1;
}

// Counts the top-level rows before index. For rows G, c1, c2, T the position of T (index 3) is 1,
// as G alone precedes it at that level.
int topLevelPosition(const QList<Row>& rows, int index)
{
    int position = 0;
    for (int i = 0; i < index && i < rows.size(); ++i)
        position += rows[i].isChild ? 0 : 1;
    return position;
}

Answer dropPosition(const Query& q)
{
    if (q.forbidden || (!q.internal && !q.hasFiles))
        return refused();
    // One supported file is enough to accept the whole drag; without a test function no file
    // counts as supported.
    if (!q.internal) {
        bool anySupported = false;
        for (const QString& path : q.files)
            anySupported = anySupported || (q.isSupportedFile && q.isSupportedFile(path));
        if (!anySupported)
            return refused();
    }
    const QList<Row>& rows = q.rows;
    if (rows.isEmpty())
        return {-1, 0, std::nullopt, OperationCopy};
    const QPointF p = q.pointer;
    if (p.x() < 0 || p.x() > q.listWidth)
        return refused();

    const int focusParent = parentIndex(rows, q.focusIndex);
    const bool singleSelection = selectedCount(rows) == 1;

    // This strip gives access to the very first position, because a pointer over a top-level row
    // means a drop onto that row, not before it.
    if (p.y() > q.listHeight - kTopBand) {
        if (q.internal && singleSelection && q.focusIndex == 0)
            return refused(0);
        return {-1, 0, caret(0, q.listHeight - kCaretHeight, q.listWidth), OperationMove};
    }

    // Find the rows A and B the pointer lies between, or the row it is over.
    int a = -1, b = -1;
    QList<int> visible;
    for (int i = 0; i < rows.size(); ++i)
        if (!rows[i].hidden)
            visible.append(i);
    for (int v = 0; v < visible.size(); ++v) {
        const int r = visible[v];
        const QRectF& frame = rows[r].frame;
        const int n = v + 1 < visible.size() ? visible[v + 1] : -1;
        // Earlier rows have already failed this test, so the first row whose bottom edge is at or
        // below the pointer is the one hit.
        if (p.y() >= frame.y()) {
            if (!rows[r].isChild) {
                int operation = OperationCopy;
                if (q.internal && (rows[r].selected || r == focusParent))
                    operation = OperationNone;
                return {r, 0, std::nullopt, operation};
            }
            if (p.y() >= frame.y() + frame.height() / 2) {
                a = r - 1;
                b = r;
            } else {
                a = r;
                b = r + 1 < rows.size() ? r + 1 : -1;
            }
            break;
        }
        if (n < 0) {
            a = r;
            break;
        }
        const QRectF& next = rows[n].frame;
        if (p.y() > next.y() + next.height()) {
            a = r;
            b = n;
            break;
        }
    }

    if (a < 0)
        return refused(); // no visible row
    const QRectF& aFrame = rows[a].frame;
    Answer answer;
    answer.mark = caret(0, aFrame.y() - kCaretHeight, q.listWidth);
    const bool aChild = rows[a].isChild;
    const bool bChild = b >= 0 && rows[b].isChild;
    if (aChild) {
        const int group = parentIndex(rows, a);
        // Below the last child x chooses the level. For G, c1, c2, T and a pointer in the lower
        // half of c2, x up to 50 gives top-level index 0 + 1 = 1, after G; a larger x gives target
        // G and index 2 - 0 = 2, after c2.
        if (!bChild && p.x() <= kChildIndent) {
            answer.index = topLevelPosition(rows, group) + 1;
        } else {
            answer.target = group;
            answer.index = a - group;
            answer.mark = caret(kChildIndent, aFrame.y() - kCaretHeight, aFrame.width());
        }
    } else if (!bChild) {
        answer.index = topLevelPosition(rows, a) + 1;
    } else {
        answer.target = a;
        answer.index = 0;
        answer.mark = caret(kChildIndent, aFrame.y() - kCaretHeight, aFrame.width() - kChildIndent);
    }

    if (q.internal) {
        const bool targetSelected = answer.target >= 0 && rows[answer.target].selected;
        if (b >= 0 && rows[a].selected && (rows[b].selected || targetSelected))
            return {answer.target, answer.index, std::nullopt, OperationNone};
        if (singleSelection && q.focusIndex >= 0 && answer.target == focusParent) {
            // h is the row's present place in its container. With G, c1, c2 and c1 in focus it is
            // 1 - 0 - 1 = 0, so index 0 (before itself) and index 1 (after itself) both change
            // nothing.
            const qint64 h =
                focusParent >= 0 ? q.focusIndex - focusParent - 1 : topLevelPosition(rows, q.focusIndex);
            // The row would stay where it is.
            if (h == answer.index || h == answer.index - 1)
                return {answer.target, answer.index, std::nullopt, OperationNone};
        }
    }
    answer.operation = OperationCopy;
    return answer;
}

} // namespace FileTableDrop
