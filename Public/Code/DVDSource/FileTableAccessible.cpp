/*
 * Presents the title list to assistive technology through two adapters, one for the list and one
 * for a row. Both read the widgets afresh when queried and cache nothing, so an index holds only
 * until rows are shown, hidden or reordered. Selection and actions go back through the list's own
 * clickItemView and activateItemView, which keeps a screen reader under the same selection rules
 * as a click. Qt creates the adapters through titleListFactory once install has registered it.
 */
#include "FileTableAccessible.h"

#include "BrennowCode/FileItemView.h"
#include "BrennowCode/FileTableView.h"

#include <QAccessibleWidget>

namespace FileTableAccessible {

namespace {

// A null widget gives null, so callers can pass on a lookup that found nothing. Qt keeps and owns
// the interface it returns; callers must not delete it.
QAccessibleInterface* accessibleOf(QWidget* widget)
{
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// The list: its children are the shown rows, in display order.
class TitleListAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TitleListAccessible(FileTableView* list) : QAccessibleWidget(list, QAccessible::List) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the exact base matters: with two base classes the table part has its own
        // address inside the object, and a plain this passed as void* would be read at the wrong
        // one.
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiSelectable = true;
        return state;
    }

    int childCount() const override { return int(shown().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<FileItemView*> rows = shown();
        return index >= 0 && index < rows.size() ? accessibleOf(rows.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // An interface whose object is not a row casts to null, which the search does not find, so
        // the answer is -1.
        return child ? int(shown().indexOf(qobject_cast<FileItemView*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // x and y are screen coordinates, so a row's corner is mapped to the screen before the
        // test.
        for (FileItemView* row : shown())
            if (row->isVisible() && QRect(row->mapToGlobal(QPoint(0, 0)), row->size()).contains(x, y))
                return accessibleOf(row);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // The keyboard focus belongs to the list widget; without it no child counts as focused,
        // even though a focus row may be set.
        return list()->hasFocus() ? accessibleOf(list()->focusItemView()) : nullptr;
    }

    // One column; a row of the table is a row of the list.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override { return column == 0 ? child(row) : nullptr; }
    int selectedCellCount() const override { return int(selectedRows().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (int row : selectedRows())
            cells.append(child(row));
        return cells;
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int row) const override
    {
        const QAccessibleInterface* cell = child(row);
        return cell ? cell->text(QAccessible::Name) : QString();
    }
    int columnCount() const override { return 1; }
    int rowCount() const override { return childCount(); }
    // Columns are never reported as selected, even with every row selected, in agreement with
    // selectedColumns and isColumnSelected.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return selectedCellCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> selected;
        const QList<FileItemView*> rows = shown();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i)->isSelected())
                selected.append(i);
        return selected;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override
    {
        const QList<FileItemView*> rows = shown();
        return row >= 0 && row < rows.size() && rows.at(row)->isSelected();
    }
    // With nothing selected a click, else a Ctrl-click (within the list's
    // rules: one container at a time).
    bool selectRow(int row) override
    {
        // The list may turn the click down, so the row's state afterwards is the result. With a
        // child of a group selected, for example, a top-level row lies in another container: it
        // stays unselected and false comes back.
        FileItemView* target = rowAt(row);
        if (!target)
            return false;
        if (!target->isSelected())
            list()->clickItemView(target, list()->selItemViews().isEmpty() ? Qt::NoModifier : Qt::ControlModifier, 1);
        return target->isSelected();
    }
    // A Ctrl-click; the last selected row stays selected, as by the mouse.
    bool unselectRow(int row) override
    {
        FileItemView* target = rowAt(row);
        if (!target)
            return false;
        // An unselected row gets no click, since a Ctrl-click there would select it. On the sole
        // selected row the click changes nothing and the result is false.
        if (target->isSelected())
            list()->clickItemView(target, Qt::ControlModifier, 1);
        return !target->isSelected();
    }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Nothing is cached here, so a model change leaves nothing to update.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    FileTableView* list() const { return static_cast<FileTableView*>(widget()); }
    QList<FileItemView*> shown() const { return list()->shownRows(); }
    FileItemView* rowAt(int row) const
    {
        const QList<FileItemView*> rows = shown();
        return row >= 0 && row < rows.size() ? rows.at(row) : nullptr;
    }
};

// A row: named by its title, kind and length; Press does what a double
// click does, Toggle what a Ctrl-click does, SetFocus what a click does.
class TitleRowAccessible : public QAccessibleWidget, public QAccessibleTableCellInterface
{
public:
    explicit TitleRowAccessible(FileItemView* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return row()->accessibleRowName();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = row()->isSelected();
        state.focusable = true;
        // Focused needs the list to have the keyboard; active marks the focus row even without it.
        state.focused = list() && list()->hasFocus() && list()->focusItemView() == row();
        state.active = list() && list()->focusItemView() == row();
        // A row that is no group leaves both expanded and collapsed unset, so it is not presented
        // as a closed group.
        if (row()->bGroup_()) {
            state.expandable = true;
            state.expanded = row()->bExpanded_();
            state.collapsed = !row()->bExpanded_();
        }
        return state;
    }

    // The buttons the row shows (edit, open or close the group).
    int childCount() const override { return int(buttons().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> shown = buttons();
        return index >= 0 && index < shown.size() ? accessibleOf(shown.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(buttons().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QWidget* button : buttons())
            if (QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).contains(x, y))
                return accessibleOf(button);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        // A disabled row, or one outside a FileTableView, offers no actions. The test is repeated
        // in doAction because the state can change between the two calls.
        if (!list() || !row()->isEnabled())
            return {};
        return {pressAction(), toggleAction(), setFocusAction()};
    }
    void doAction(const QString& action) override
    {
        FileTableView* view = list();
        if (!view || !row()->isEnabled())
            return;
        if (action == pressAction()) {
            view->activateItemView(row());
        } else if (action == toggleAction()) {
            view->clickItemView(row(), Qt::ControlModifier, 1);
        } else if (action == setFocusAction()) {
            // The list takes the keyboard first, since announceFocusRow stays silent while the
            // list lacks it.
            view->setFocus(Qt::OtherFocusReason);
            view->clickItemView(row(), Qt::NoModifier, 1);
        }
    }
    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction())
            return {QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText)};
        return {};
    }

    bool isSelected() const override { return row()->isSelected(); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    // Positions count shown rows, so a hidden row gives -1, as does a row without a list.
    int rowIndex() const override { return list() ? int(list()->shownRows().indexOf(row())) : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return accessibleOf(list()); }

private:
    FileItemView* row() const { return static_cast<FileItemView*>(widget()); }
    // The row must be a direct child of the list; another parent, or none, gives null, which the
    // callers have to allow for.
    FileTableView* list() const { return qobject_cast<FileTableView*>(row()->parentWidget()); }
    QList<QWidget*> buttons() const
    {
        QList<QWidget*> shown;
        // The casts give both entries one type, which the braced list needs. The order here is the
        // child order: expand before edit.
        for (QWidget* button : {static_cast<QWidget*>(row()->btnExpand()), static_cast<QWidget*>(row()->btnEdit())})
            if (button && !button->isHidden())
                shown.append(button);
        return shown;
    }
};

// Qt asks with the object's class name and then with those of its base classes until a factory
// answers, so derived widgets are covered and the static casts hold. Null passes the request on.
QAccessibleInterface* titleListFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("FileTableView"))
        return new TitleListAccessible(static_cast<FileTableView*>(object));
    if (className == QLatin1String("FileItemView"))
        return new TitleRowAccessible(static_cast<FileItemView*>(object));
    return nullptr;
}

} // namespace

void install()
{
    // The initializer of a function static runs once, so later list views calling install register
    // nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(titleListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace FileTableAccessible
