#pragma once
// What the lists, the selectors and the calendar share for a screen reader: a
// control whose children are cells in rows and columns (a list is one
// column), with the selected cells as the table's selection. A cell's Press
// action, and selecting a row through the table, do what the mouse does
// there; the control itself sends the selection and focus events as its
// selection moves.
#include <QAccessibleWidget>
#include <QHash>

class AccessibleGrid : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    AccessibleGrid(QWidget* widget, QAccessible::Role role, QAccessible::Role cellRole);
    ~AccessibleGrid() override;

    QWidget* control() const { return widget(); }

    // What the control shows.
    int rowCount() const override = 0;
    int columnCount() const override { return 1; }
    virtual QString cellText(int row, int column) const = 0;
    virtual QAccessible::Role cellRole(int row, int column) const;
    // In the control's coordinates; empty for a cell not on screen.
    virtual QRect cellRect(int row, int column) const = 0;
    virtual bool isCellSelected(int row, int column) const = 0;
    virtual bool isCellSelectable(int row, int column) const;
    // The cell the keyboard is on (while the control has the focus).
    virtual bool isCellCurrent(int row, int column) const { return isCellSelected(row, column); }
    // Does what a click on the cell does; false when nothing happened.
    virtual bool clickCell(int row, int column) = 0;
    // The cell's Press action: a click on it unless a control says otherwise.
    virtual void pressCell(int row, int column) { clickCell(row, column); }
    // The child under a point of the control, -1 for none.
    virtual int childIndexAt(const QPoint& at) const;

    void* interface_cast(QAccessible::InterfaceType t) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    // A row is selected as by a click on it, in a list; the selection cannot
    // be cleared, as the user cannot clear it.
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { dropCells(); }

private:
    void dropCells();

    QAccessible::Role m_cellRole;
    mutable QHash<int, QAccessible::Id> m_cells;   // by child index
};

// Tells screen readers that the control's selected (and current) cell is now
// the child `index`.
void notifySelectedCell(QWidget* control, int index);
