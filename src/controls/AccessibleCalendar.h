#pragma once
// The calendar for a screen reader: a table whose first row holds the
// weekday names as column headers and whose other cells are the month's days
// (blank cells have no name), the selected day its selection. A day's Press
// action selects it as a click does.
#include "controls/AccessibleGrid.h"

class TCalendar;

class AccessibleCalendar : public AccessibleGrid {
public:
    explicit AccessibleCalendar(TCalendar* calendar);

    QString text(QAccessible::Text t) const override;
    int rowCount() const override;
    int columnCount() const override;
    QString cellText(int row, int column) const override;
    QAccessible::Role cellRole(int row, int column) const override;
    QRect cellRect(int row, int column) const override;
    bool isCellSelected(int row, int column) const override;
    bool isCellSelectable(int row, int column) const override;
    bool clickCell(int row, int column) override;

private:
    TCalendar* calendar() const;
};

// The interface for the calendar, null for other classes.
QAccessibleInterface* calendarInterface(const QByteArray& className, QWidget* widget);
