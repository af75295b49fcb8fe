/*
 * Answers the shared grid's questions about rows, cells and selection from a TCalendar, which is
 * asked afresh at each call. AccessibleGrid builds the cell objects and routes their Press to
 * clickCell(), so no cell handling is repeated here. calendarInterface() creates the object once
 * the class name matches.
 */
#include "controls/AccessibleCalendar.h"

#include "controls/Accessible.h"
#include "controls/TCalendar.h"

#include <QLocale>

AccessibleCalendar::AccessibleCalendar(TCalendar* calendar)
    : AccessibleGrid(calendar, QAccessible::Table, QAccessible::Cell)
{
}

TCalendar* AccessibleCalendar::calendar() const
{
    return static_cast<TCalendar*>(widget());
}

QString AccessibleCalendar::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return accessibleNameOf(widget(), QStringLiteral("Календар"));
    // The value is the whole selected date in long Ukrainian form, whatever the system locale, so
    // the month and year are heard as well as the day.
    if (t == QAccessible::Value)
        return QLocale(QLocale::Ukrainian).toString(calendar()->date(), QLocale::LongFormat);
    return AccessibleGrid::text(t);
}

int AccessibleCalendar::rowCount() const
{
    return TCalendar::RowCount;
}

int AccessibleCalendar::columnCount() const
{
    return TCalendar::ColCount;
}

QString AccessibleCalendar::cellText(int row, int column) const
{
    return calendar()->cellText(row, column);
}

QAccessible::Role AccessibleCalendar::cellRole(int row, int) const
{
    return row == 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QRect AccessibleCalendar::cellRect(int row, int column) const
{
    return calendar()->cellRect(row, column);
}

bool AccessibleCalendar::isCellSelected(int row, int column) const
{
    return row == calendar()->selectedRow() && column == calendar()->selectedCol();
}

bool AccessibleCalendar::isCellSelectable(int row, int column) const
{
    // dayAt() gives 0 where a cell holds no day; such a cell gets neither the selectable state nor
    // a Press action.
    return calendar()->dayAt(row, column) != 0;
}

bool AccessibleCalendar::clickCell(int row, int column)
{
    return calendar()->clickCell(row, column);
}

QAccessibleInterface* calendarInterface(const QByteArray& className, QWidget* widget)
{
    if (className == TCalendar::staticMetaObject.className())
        return new AccessibleCalendar(static_cast<TCalendar*>(widget));
    return nullptr;
}
