/*
 * Adapts list boxes and combo boxes to the shared one-column grid, where a cell's row is the
 * item's index. Queries read the live control, and clicks go to its own clickRow() or chooseRow(),
 * so selecting through a reader takes the control's normal path. listInterface() chooses the
 * adapter, the fallback name and whether a press also opens the row. A list finds the row under a
 * point through its view, while a combo box exposes just the chosen row's place.
 */
#include "controls/AccessibleLists.h"

#include "controls/Accessible.h"
#include "controls/TDirectoryListBox.h"
#include "controls/TDriveComboBox.h"
#include "controls/TFileListBox.h"
#include "controls/TFilterComboBox.h"
#include "platform/Guard.h"

#include <QAbstractItemView>

// pressOpens may be true just for a TDirectoryListBox, because pressCell() casts to that class
// when it is set.
AccessibleListBox::AccessibleListBox(TCustomListBox* list, QString fallbackName, bool pressOpens)
    : AccessibleGrid(list, QAccessible::List, QAccessible::ListItem), m_fallbackName(std::move(fallbackName)),
      m_pressOpens(pressOpens)
{
}

TCustomListBox* AccessibleListBox::list() const
{
    return static_cast<TCustomListBox*>(widget());
}

QString AccessibleListBox::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return accessibleNameOf(widget(), m_fallbackName);
    return AccessibleGrid::text(t);
}

int AccessibleListBox::rowCount() const
{
    return list()->Count();
}

QString AccessibleListBox::cellText(int row, int) const
{
    return list()->Items(row);
}

QRect AccessibleListBox::cellRect(int row, int) const
{
    const TCustomListBox* l = list();
    // visualRect() answers in viewport coordinates and may reach past the edge, so it is clipped:
    // a 20-pixel row starting at -6 keeps its lower 14 pixels. A row scrolled out of view gives an
    // empty rectangle, which its cell reports as off screen.
    const QRect inView = l->visualRect(l->model()->index(row, 0)) & l->viewport()->rect();
    if (inView.isEmpty())
        return {};
    // The viewport sits inside the list's frame, so its offset is added to reach the control's
    // coordinates that the grid expects.
    return inView.translated(l->viewport()->mapTo(l, QPoint(0, 0)));
}

bool AccessibleListBox::isCellSelected(int row, int) const
{
    return list()->ItemIndex() == row;
}

bool AccessibleListBox::isCellCurrent(int row, int) const
{
    // The keyboard's row is the view's current index, read apart from the selected ItemIndex()
    // because the two need not agree.
    return list()->currentIndex().row() == row;
}

bool AccessibleListBox::clickCell(int row, int)
{
    return list()->clickRow(row);
}

void AccessibleListBox::pressCell(int row, int)
{
    // A directory row opens on a double-click: the click selects, the second
    // click opens.
    clickCell(row, 0);
    // The row must really be the selected one before it opens; if the click did not take effect,
    // another row would be opened instead.
    if (m_pressOpens && list()->ItemIndex() == row)
        guard::run([this] { static_cast<TDirectoryListBox*>(list())->OpenCurrent(); });
}

int AccessibleListBox::childIndexAt(const QPoint& at) const
{
    // A long listing is not searched row by row.
    const TCustomListBox* l = list();
    // The point goes from the control to the viewport, the reverse of the shift in cellRect(),
    // since indexAt() expects viewport coordinates. Points on the frame or a scroll bar fall
    // outside and give -1.
    const QPoint inView = l->viewport()->mapFrom(l, at);
    if (!l->viewport()->rect().contains(inView))
        return -1;
    const QModelIndex index = l->indexAt(inView);
    // Empty space below the last row has no valid index and also counts as no child.
    return index.isValid() ? index.row() : -1;
}

AccessibleComboBox::AccessibleComboBox(TCustomComboBox* combo, QString fallbackName)
    : AccessibleGrid(combo, QAccessible::ComboBox, QAccessible::ListItem), m_fallbackName(std::move(fallbackName))
{
}

TCustomComboBox* AccessibleComboBox::combo() const
{
    return static_cast<TCustomComboBox*>(widget());
}

QString AccessibleComboBox::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return accessibleNameOf(widget(), m_fallbackName);
    if (t == QAccessible::Value)
        return combo()->currentText();
    return AccessibleGrid::text(t);
}

QAccessible::State AccessibleComboBox::state() const
{
    QAccessible::State s = AccessibleGrid::state();
    s.expandable = true;
    // The popup's view tells whether the list is open; expanded and collapsed are set from that
    // one reading, so they are always opposite.
    s.expanded = combo()->view()->isVisible();
    s.collapsed = !s.expanded;
    return s;
}

QStringList AccessibleComboBox::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void AccessibleComboBox::doAction(const QString& action)
{
    // A click on the closed selector opens its list, as Press and Show Menu
    // do; on the open one it closes it.
    if (action != showMenuAction() && action != pressAction())
        return AccessibleGrid::doAction(action);
    // Both actions toggle, so the visible state decides between closing and opening.
    if (combo()->view()->isVisible())
        combo()->hidePopup();
    else
        combo()->showPopup();
}

int AccessibleComboBox::rowCount() const
{
    return combo()->count();
}

QString AccessibleComboBox::cellText(int row, int) const
{
    return combo()->itemText(row);
}

QRect AccessibleComboBox::cellRect(int row, int) const
{
    // The closed selector shows its chosen row only.
    return row == combo()->currentIndex() ? combo()->rect() : QRect();
}

bool AccessibleComboBox::isCellSelected(int row, int) const
{
    return combo()->currentIndex() == row;
}

bool AccessibleComboBox::clickCell(int row, int)
{
    return combo()->chooseRow(row);
}

QAccessibleInterface* listInterface(const QByteArray& className, QWidget* widget)
{
    if (className == TFileListBox::staticMetaObject.className())
        return new AccessibleListBox(static_cast<TCustomListBox*>(widget), QStringLiteral("Файли"), false);
    // The directory list is the one created with pressOpens set, which keeps the cast in
    // pressCell() valid.
    if (className == TDirectoryListBox::staticMetaObject.className())
        return new AccessibleListBox(static_cast<TCustomListBox*>(widget), QStringLiteral("Папки"), true);
    if (className == TDriveComboBox::staticMetaObject.className())
        return new AccessibleComboBox(static_cast<TCustomComboBox*>(widget), QStringLiteral("Диски"));
    if (className == TFilterComboBox::staticMetaObject.className())
        return new AccessibleComboBox(static_cast<TCustomComboBox*>(widget), QStringLiteral("Типи файлів"));
    return nullptr;
}
