#include "controls/TCustomListBox.h"

#include "platform/Guard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

TCustomListBox::TCustomListBox(int itemHeight, int indentStep, QWidget* parent)
    : QListView(parent), m_model(new RowModel(this)), m_rows(new RowDelegate(itemHeight, indentStep, this)),
      m_indentStep(indentStep)
{
    setModel(m_model);
    setItemDelegate(m_rows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setDragEnabled(false);
    setFrameShadow(QFrame::Sunken);
}

bool TCustomListBox::event(QEvent* e)
{
    // The pointer given to the list shows over its rows only: its frame, its
    // scroll bars and the corner between them keep the arrow, as a window's
    // frame does.
    if (e->type() == QEvent::CursorChange && !m_movingCursor) {
        m_movingCursor = true;
        viewport()->setCursor(cursor());
        setCursor(Qt::ArrowCursor);
        m_movingCursor = false;
    }
    return QListView::event(e);
}

int TCustomListBox::ItemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TCustomListBox::setItemIndex(int index)
{
    if (index < 0 || index >= Count()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex i = m_model->index(index);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

int TCustomListBox::ItemHeight() const
{
    return m_rows->itemHeight();
}

void TCustomListBox::setItemHeight(int height)
{
    if (height == m_rows->itemHeight())
        return;
    m_rows->setItemHeight(height);
    // The view measures its rows of one size anew when it lays them out.
    scheduleDelayedItemsLayout();
}

bool TCustomListBox::clickRow(int row)
{
    if (row < 0 || row >= Count())
        return false;
    // As with the mouse, choosing the row already selected chooses it again.
    guard::run([&] {
        setItemIndex(row);
        Click();
    });
    return true;
}

void TCustomListBox::setRows(std::vector<RowModel::Row> rows)
{
    m_model->setRows(std::move(rows));
    scrollToTop();
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

void TCustomListBox::showRowStart(int index)
{
    if (index < 0 || index >= Count())
        return;
    // The view lays out new rows late; the scroll range follows from that.
    executeDelayedItemsLayout();
    const int start = m_model->row(index).indent * m_indentStep;
    const int end = sizeHintForIndex(m_model->index(index)).width();
    QScrollBar* bar = horizontalScrollBar();
    const int shown = viewport()->width();
    if (start >= bar->value() && end <= bar->value() + shown)
        return;
    bar->setValue(end <= shown ? 0 : std::min(start, end - shown));
}

void TCustomListBox::Click()
{
    if (OnClick)
        OnClick();
}

QItemSelectionModel::SelectionFlags TCustomListBox::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const
{
    // A single-selection list box: Ctrl+click or Ctrl+Space never clears it,
    // and neither does a click below the last row, which the view would take
    // as a click on nothing when the button goes up.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        flags = QItemSelectionModel::ClearAndSelect;
    return flags;
}

void TCustomListBox::typed(const QString& prefix)
{
    int row = -1;
    if (prefix.isEmpty()) {
        row = Count() > 0 ? 0 : -1;
    } else {
        row = findPrefix(prefix, Count(), [this](int i) { return m_model->row(i).text; });
        if (row < 0)
            return;
    }
    if (row >= 0)
        setItemIndex(row);
    Click();
}

namespace {
bool isStepKey(int key)
{
    return key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp
           || key == Qt::Key_Left || key == Qt::Key_Right;
}
} // namespace

void TCustomListBox::keyPressEvent(QKeyEvent* e)
{
    guard::run([&] {
        if (TypeAhead::takes(e)) {
            typed(m_typeAhead.key(e));
            return;
        }
        const int before = ItemIndex();
        if (before < 0 && Count() > 0 && isStepKey(e->key())) {
            // Nothing selected yet: the first step selects the caret row.
            const QModelIndex caret = currentIndex();
            setItemIndex(caret.isValid() ? caret.row() : 0);
        } else if (before < 0 && Count() > 0 && (e->key() == Qt::Key_Home || e->key() == Qt::Key_End)) {
            // The view only moves its caret, which may be on that row already.
            setItemIndex(e->key() == Qt::Key_Home ? 0 : Count() - 1);
        } else if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
            // One column: Left steps up and Right steps down, as Up and Down do.
            QKeyEvent step(e->type(), e->key() == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down, e->modifiers(),
                           e->text(), e->isAutoRepeat(), ushort(e->count()));
            QListView::keyPressEvent(&step);
            e->setAccepted(step.isAccepted());
        } else {
            QListView::keyPressEvent(e);
        }
        if (ItemIndex() != before)
            Click();
    });
}

void TCustomListBox::mousePressEvent(QMouseEvent* e)
{
    // Only the left button selects: a right-click brings up the context menu
    // over the row without choosing it, and the middle button does nothing.
    if (e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    guard::run([&] {
        const int before = ItemIndex();
        QListView::mousePressEvent(e);
        // A click on the row already selected counts as choosing it again
        // (a file that ended or failed plays once more). The second click
        // of a double-click comes as a double-click, not as a press.
        const int after = ItemIndex();
        if (after != before || (after >= 0 && indexAt(e->position().toPoint()).row() == after))
            Click();
    });
}

void TCustomListBox::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() != Qt::NoButton && !(e->buttons() & Qt::LeftButton)) {
        e->accept();
        return;
    }
    guard::run([&] {
        const int before = ItemIndex();
        QListView::mouseMoveEvent(e);
        if ((e->buttons() & Qt::LeftButton) && ItemIndex() != before)
            Click();
    });
}
