/*
 * Turns a control with rows and columns into a tree of accessible cells. Subclasses answer what a
 * cell shows, where it lies and whether it is selected; the grid creates a cell object when a
 * child is first asked for, registers it with Qt and keeps its id by child index. Cells store just
 * their position and call back into the grid, so they follow the control's present content. Child
 * indices run row by row, and notifySelectedCell() must be given an index counted the same way.
 */
#include "controls/AccessibleGrid.h"

#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

// One cell of a grid; the grid owns it and deletes it with itself or when
// its rows change.
class AccessibleGridCell : public QAccessibleInterface,
                           public QAccessibleTableCellInterface,
                           public QAccessibleActionInterface {
public:
    // The cell keeps a bare pointer to the grid, so it must be deleted before the grid is; its row
    // and column stay fixed for its whole life.
    AccessibleGridCell(AccessibleGrid* grid, int row, int column) : m_grid(grid), m_row(row), m_column(column) {}

    bool isValid() const override
    {
        // A reader may hold a cell after the control has shrunk: the cell of row 4 turns invalid
        // once rowCount() is 3. Text, rectangle and state test this before asking the grid about
        // the position.
        return m_grid->isValid() && m_row < m_grid->rowCount() && m_column < m_grid->columnCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_grid; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_grid->cellText(m_row, m_column) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_grid->cellRect(m_row, m_column);
        if (r.isEmpty())
            return {};
        const QWidget* w = m_grid->control();
        // cellRect() is in the control's coordinates while the accessibility interface wants
        // screen coordinates, so the corner is mapped and the size kept.
        return QRect(w->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return m_grid->cellRole(m_row, m_column); }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QWidget* w = m_grid->control();
        const QRect r = m_grid->cellRect(m_row, m_column);
        // An empty rectangle is how a subclass reports a cell that is not on screen, for example a
        // scrolled-out row.
        if (r.isEmpty() || !r.intersects(w->rect()) || !w->isVisible()) {
            s.invisible = true;
            s.offscreen = true;
        }
        if (!w->isEnabled())
            s.disabled = true;
        if (m_grid->isCellSelectable(m_row, m_column)) {
            s.selectable = true;
            s.focusable = w->focusPolicy() != Qt::NoFocus;
            s.selected = m_grid->isCellSelected(m_row, m_column);
            // A cell has the focus when the control can take it, holds it now and has its keyboard
            // position here; being selected is not enough.
            s.focused = s.focusable && w->hasFocus() && m_grid->isCellCurrent(m_row, m_column);
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override { return isValid() && m_grid->isCellSelected(m_row, m_column); }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return m_grid; }

    QStringList actionNames() const override
    {
        if (!isValid() || !m_grid->control()->isEnabled() || !m_grid->isCellSelectable(m_row, m_column))
            return {};
        return {pressAction()};
    }
    void doAction(const QString& action) override
    {
        // The actions are worked out again here, since the control may have been disabled or the
        // cell become invalid after the reader fetched the list.
        if (action == pressAction() && !actionNames().isEmpty())
            m_grid->pressCell(m_row, m_column);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    AccessibleGrid* m_grid;
    int m_row;
    int m_column;
};

} // namespace

AccessibleGrid::AccessibleGrid(QWidget* widget, QAccessible::Role role, QAccessible::Role cellRole)
    : QAccessibleWidget(widget, role), m_cellRole(cellRole)
{
}

AccessibleGrid::~AccessibleGrid()
{
    // The cells point back at this grid, so they go while it still exists.
    dropCells();
}

void AccessibleGrid::dropCells()
{
    // The hash is emptied before the first cell is deleted, so a lookup made during the deletions
    // cannot find the id of a cell that is going away.
    const QHash<int, QAccessible::Id> cells = std::exchange(m_cells, {});
    for (const QAccessible::Id id : cells)
        QAccessible::deleteAccessibleInterface(id);
}

QAccessible::Role AccessibleGrid::cellRole(int, int) const
{
    return m_cellRole;
}

bool AccessibleGrid::isCellSelectable(int, int) const
{
    return true;
}

void* AccessibleGrid::interface_cast(QAccessible::InterfaceType t)
{
    // Qt finds the table side of an interface through this cast; without it the rows, columns and
    // selection would not be reachable.
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

int AccessibleGrid::childCount() const
{
    return rowCount() * columnCount();
}

QAccessibleInterface* AccessibleGrid::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Returning the registered cell keeps one object per index, so repeated queries give the same
    // pointer until dropCells() runs.
    if (const auto found = m_cells.constFind(index); found != m_cells.constEnd())
        return QAccessible::accessibleInterface(*found);
    // The index is split row by row: with 7 columns, index 16 is row 2, column 2, and
    // indexOfChild() turns that back into 2 * 7 + 2 = 16. The range check above has already ruled
    // out zero columns, so the division is defined.
    auto* cell = new AccessibleGridCell(const_cast<AccessibleGrid*>(this), index / columnCount(),
                                        index % columnCount());
    // Registering hands the cell to Qt's cache, which is why dropCells() deletes it by id and not
    // with delete.
    m_cells.insert(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int AccessibleGrid::indexOfChild(const QAccessibleInterface* child) const
{
    const QAccessibleTableCellInterface* cell =
        child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
    // Cells of another grid also have a table cell interface, so the parent is compared before the
    // position is trusted as an index here.
    if (!cell || child->parent() != this)
        return -1;
    return cell->rowIndex() * columnCount() + cell->columnIndex();
}

int AccessibleGrid::childIndexAt(const QPoint& at) const
{
    // This asks for the rectangle of one cell after another, which suits small grids; a control
    // with many rows can override it with a direct lookup.
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            if (cellRect(row, column).contains(at))
                return row * columnCount() + column;
        }
    }
    return -1;
}

QAccessibleInterface* AccessibleGrid::childAt(int x, int y) const
{
    // A point outside the cells yields -1, which child() turns into null.
    return child(childIndexAt(widget()->mapFromGlobal(QPoint(x, y))));
}

QAccessibleInterface* AccessibleGrid::focusChild() const
{
    if (!widget()->hasFocus())
        return nullptr;
    // The first current cell in row order is returned; when no cell is current, the result is null
    // and the focus stays with the control itself.
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            if (isCellCurrent(row, column))
                return cellAt(row, column);
        }
    }
    return nullptr;
}

QAccessibleInterface* AccessibleGrid::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    return child(row * columnCount() + column);
}

QList<QAccessibleInterface*> AccessibleGrid::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            if (isCellSelected(row, column))
                cells.append(cellAt(row, column));
        }
    }
    return cells;
}

QList<int> AccessibleGrid::selectedRows() const
{
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row) {
        if (isRowSelected(row))
            rows.append(row);
    }
    return rows;
}

bool AccessibleGrid::isRowSelected(int row) const
{
    // Only a list's row is selected whole; a calendar selects a single day.
    return columnCount() == 1 && isCellSelected(row, 0);
}

bool AccessibleGrid::selectRow(int row)
{
    // Selecting a row makes sense just for a single column. The enabled check matters because this
    // path calls clickCell() directly and does not go through the cell's action list.
    if (columnCount() != 1 || row < 0 || row >= rowCount() || !widget()->isEnabled())
        return false;
    return clickCell(row, 0);
}

void notifySelectedCell(QWidget* control, int index)
{
    QAccessibleEvent selection(control, QAccessible::Selection);
    // Cells have no QObject of their own, so the event names the control and picks out the cell by
    // its child index.
    selection.setChild(index);
    QAccessible::updateAccessibility(&selection);
    // The focus event follows the selection event and is sent just when the control has the focus,
    // so a change made by the program elsewhere does not pull the reader away.
    if (control->hasFocus()) {
        QAccessibleEvent focus(control, QAccessible::Focus);
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
    }
}
