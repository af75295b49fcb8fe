#pragma once
// What the file list and the directory list share: rows in a RowModel, single
// selection that the user cannot clear, type-ahead, and a click event that
// fires for each change of the selection the user makes with the mouse or the
// navigation keys, for a click on the row already selected, and for every
// type-ahead key that selects a row.
#include "controls/RowModel.h"
#include "controls/TypeAhead.h"

#include <QListView>

#include <functional>

class RowDelegate;

class TCustomListBox : public QListView {
    Q_OBJECT
    // The height of every row in pixels; the layout scales it with the rest.
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)
public:
    TCustomListBox(int itemHeight, int indentStep, QWidget* parent);

    int Count() const { return m_model->count(); }
    QString Items(int i) const { return m_model->row(i).text; }
    // The selected row, -1 for none. Setting it fires no event.
    int ItemIndex() const;
    void setItemIndex(int index);
    int ItemHeight() const;
    void setItemHeight(int height);

    TypeAhead& typeAhead() { return m_typeAhead; }

    // What a left click on the row does: selects it and fires the click event,
    // also for the row already selected (errors go to the error report). False for a
    // row the list does not have.
    bool clickRow(int row);

    std::function<void()> OnClick;

protected:
    RowModel& rowModel() { return *m_model; }
    // New rows, shown from the first one as an emptied list box shows them.
    void setRows(std::vector<RowModel::Row> rows);
    // Scrolls sideways, when needed, so that the row's glyph and text show:
    // an indented row can lie right of the view.
    void showRowStart(int index);

    // The click event; a subclass adds what follows it. Errors propagate.
    virtual void Click();

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyboardSearch(const QString&) override {}
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    void typed(const QString& prefix);

    RowModel* m_model;
    RowDelegate* m_rows;
    const int m_indentStep;
    TypeAhead m_typeAhead;
    bool m_movingCursor = false;
};
