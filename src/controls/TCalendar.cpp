/*
 * Shows one month as a grid under a row of weekday names and lets keys, wheel and mouse choose a
 * day in it. m_date and the cell in m_row and m_col must agree: setDate() and setStartOfWeek()
 * derive the cell through updateSelection(), while moveTo() goes from the cell to the date.
 * moveTo() refuses cells without a day, so input stays within the month and setDate() is the way
 * to another. In automatic drag mode a left press starts a drag instead, which holds the mouse and
 * the pointer until endDrag().
 */
#include "controls/TCalendar.h"

#include "controls/AccessibleGrid.h"
#include "controls/Bevel.h"
#include "controls/CancelMode.h"
#include "controls/Cursors.h"
#include "controls/SystemColors.h"
#include "platform/Exceptions.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>

namespace {

constexpr int Border = 2;   // sunken client edge

// Edges of the cells along one side: cell i spans [edge(i), edge(i + 1) - 1),
// a 1-pixel grid line follows every cell but the last, and the remainder of
// the division is spread over the cells.
int edge(int start, int length, int count, int i)
{
    // The extra pixel in length + 1 stands for a line after the last cell, which falls outside.
    // For 7 cells over 100 pixels from 0 the edges are 0, 14, 28, 43, 57, 72, 86 and 101, so the
    // cells are 13 or 14 pixels wide.
    return start + i * (length + 1) / count;
}

} // namespace

TCalendar::TCalendar(QWidget* parent) : QWidget(parent)
{
    // Only Tab gives the focus: a press starts a drag instead (dmAutomatic) or
    // sets the focus itself (dmManual).
    setFocusPolicy(Qt::TabFocus);
    m_date = clock()();
    updateSelection();
}

// Hands out a reference, so assigning another function changes the day on which calendars created
// later start.
std::function<QDate()>& TCalendar::clock()
{
    static std::function<QDate()> today = [] { return QDate::currentDate(); };
    return today;
}

bool TCalendar::isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int TCalendar::daysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

int TCalendar::weekday(const QDate& date)
{
    // Qt's Sunday, 7, becomes 0; Monday to Saturday keep 1 to 6.
    return date.dayOfWeek() % 7;
}

int TCalendar::dayAt(int year, int month, int startOfWeek, int row, int col)
{
    if (row < 1 || row >= RowCount || col < 0 || col >= ColCount)
        return 0;
    // Adding 7 keeps the remainder from going negative: a month starting on Sunday (0) in a week
    // starting on Monday (1) begins in column 6. If it starts on Wednesday, firstCol is 2, so row
    // 1, column 2 is day 1, and the two cells before it give -1 and 0, which count as empty.
    const int firstCol = (weekday(QDate(year, month, 1)) - startOfWeek + 7) % 7;
    const int day = (row - 1) * ColCount + col - firstCol + 1;
    return day >= 1 && day <= daysInMonth(year, month) ? day : 0;
}

int TCalendar::dayAt(int row, int col) const
{
    return dayAt(m_date.year(), m_date.month(), m_startOfWeek, row, col);
}

void TCalendar::setDate(const QDate& date)
{
    if (!date.isValid())
        throw EInvalidOperation(QStringLiteral("Invalid date"));
    if (date == m_date)
        return;
    m_date = date;
    updateSelection();
    update();
}

void TCalendar::setStartOfWeek(int day)
{
    if (day < 0 || day > 6)
        throw EInvalidOperation(QStringLiteral("Invalid first day of the week %1").arg(day));
    if (day == m_startOfWeek)
        return;
    m_startOfWeek = day;
    updateSelection();
    update();
}

QString TCalendar::DragMode() const
{
    return m_automaticDrag ? QStringLiteral("dmAutomatic") : QStringLiteral("dmManual");
}

void TCalendar::setDragMode(const QString& mode)
{
    if (mode == QLatin1String("dmAutomatic"))
        m_automaticDrag = true;
    else if (mode == QLatin1String("dmManual"))
        m_automaticDrag = false;
    else
        throw EInvalidOperation(QStringLiteral("Invalid drag mode '%1'").arg(mode));
}

void TCalendar::updateSelection()
{
    const int firstCol = (weekday(QDate(m_date.year(), m_date.month(), 1)) - m_startOfWeek + 7) % 7;
    // The inverse of dayAt(): the 15th with firstCol 2 has index 16, which is row 3, column 2.
    const int index = firstCol + m_date.day() - 1;
    m_row = 1 + index / ColCount;
    m_col = index % ColCount;
    notifySelectedCell(this, m_row * ColCount + m_col);
}

bool TCalendar::moveTo(int row, int col)
{
    // A step past the side of the grid or off the month finds no day, so the selection stays put
    // instead of wrapping.
    const int day = dayAt(row, col);
    if (day == 0)
        return false;
    m_date = QDate(m_date.year(), m_date.month(), day);
    m_row = row;
    m_col = col;
    update();
    notifySelectedCell(this, m_row * ColCount + m_col);
    return true;
}

QString TCalendar::cellText(int row, int col) const
{
    if (row == 0) {
        const int day = (col + m_startOfWeek) % 7;   // 0 = Sunday; Qt counts Monday 1 .. Sunday 7
        return QLocale::system().dayName(day == 0 ? 7 : day, QLocale::ShortFormat);
    }
    const int day = dayAt(row, col);
    return day ? QString::number(day) : QString();
}

QRect TCalendar::cellRect(int row, int col) const
{
    const QRect area = rect().adjusted(Border, Border, -Border, -Border);
    const int left = edge(area.left(), area.width(), ColCount, col);
    const int top = edge(area.top(), area.height(), RowCount, row);
    // One less than the next cell's edge leaves out the line's pixel, so a point on a grid line
    // belongs to no cell.
    const int right = edge(area.left(), area.width(), ColCount, col + 1) - 1;
    const int bottom = edge(area.top(), area.height(), RowCount, row + 1) - 1;
    return QRect(left, top, right - left, bottom - top);
}

void TCalendar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Window);
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);

    const QRect area = rect().adjusted(Border, Border, -Border, -Border);
    // Grey lines on a silver grid, silver ones on any other colour.
    p.fillRect(area, face == clSilver ? QColor(128, 128, 128) : clSilver);

    // The cells cover the fill except for the pixel between neighbours, which remains as the grid
    // line.
    for (int row = 0; row < RowCount; ++row) {
        for (int col = 0; col < ColCount; ++col) {
            const QRect cell = cellRect(row, col);
            QColor textColor = pal.color(QPalette::WindowText);
            if (row == 0) {
                p.fillRect(cell, systemColor(SystemColor::clBtnFace));
                drawEdge(p, cell, light, dark);
            } else {
                const bool selected = row == m_row && col == m_col;
                p.fillRect(cell, selected ? systemColor(SystemColor::clHighlight) : face);
                if (selected)
                    textColor = systemColor(SystemColor::clHighlightText);
                if (selected && hasFocus()) {
                    QPen dotted(textColor);
                    dotted.setDashPattern({1, 1});
                    p.setPen(dotted);
                    // With a one-pixel pen drawRect() reaches one pixel beyond the width and
                    // height, hence the smaller rectangle.
                    p.drawRect(cell.adjusted(0, 0, -1, -1));
                }
            }
            // Set again for every cell, as the dotted pen may still be in place.
            p.setPen(textColor);
            p.drawText(cell, Qt::AlignCenter, cellText(row, col));
        }
    }
    // Sunken client edge, on the control's outermost two pixels.
    const QRect within = drawEdge(p, rect(), dark, light);
    drawEdge(p, within, pal.color(QPalette::Shadow), pal.color(QPalette::Midlight));
}

void TCalendar::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Left:
        moveTo(m_row, m_col - 1);
        break;
    case Qt::Key_Right:
        moveTo(m_row, m_col + 1);
        break;
    case Qt::Key_Up:
        moveTo(m_row - 1, m_col);
        break;
    case Qt::Key_Down:
        moveTo(m_row + 1, m_col);
        break;
    case Qt::Key_Home:
        moveTo(ctrl ? 1 : m_row, 0);
        break;
    case Qt::Key_End:
        moveTo(ctrl ? RowCount - 1 : m_row, ColCount - 1);
        break;
    case Qt::Key_PageUp:
        moveTo(1, m_col);
        break;
    case Qt::Key_PageDown:
        moveTo(RowCount - 1, m_col);
        break;
    default:
        return QWidget::keyPressEvent(e);
    }
    // Taken even when moveTo() refused, so an arrow at the month's edge does not pass on to the
    // parent widget.
    e->accept();
}

void TCalendar::wheelEvent(QWheelEvent* e)
{
    // A notch of a common wheel counts 120. Smaller turns add up: three of 50 make one step and
    // leave 30 for the next event.
    m_wheelDelta += e->angleDelta().y();
    while (m_wheelDelta >= 120) {
        m_wheelDelta -= 120;
        moveTo(m_row - 1, m_col);
    }
    while (m_wheelDelta <= -120) {
        m_wheelDelta += 120;
        moveTo(m_row + 1, m_col);
    }
    e->accept();
}

void TCalendar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    if (m_automaticDrag) {
        beginDrag();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint at = e->position().toPoint();
    for (int row = 1; row < RowCount; ++row) {
        for (int col = 0; col < ColCount; ++col) {
            if (cellRect(row, col).contains(at))
                moveTo(row, col);
        }
    }
}

bool TCalendar::clickCell(int row, int col)
{
    // Row 0 passes this check, so the header takes the focus, but moveTo() then refuses it.
    if (m_automaticDrag || row < 0 || row >= RowCount || col < 0 || col >= ColCount)
        return false;
    setFocus(Qt::MouseFocusReason);
    return moveTo(row, col);
}

void TCalendar::mouseReleaseEvent(QMouseEvent* e)
{
    // m_dragging decides, not the mode, so a drag still ends if the mode changed during it.
    if (e->button() == Qt::LeftButton && m_dragging)
        endDrag();
    else
        QWidget::mouseReleaseEvent(e);
}

// Nothing in the program accepts a drop, so the drag only shows the no-drop
// pointer until the button is released.
void TCalendar::beginDrag()
{
    // Override cursors form a stack, so each one set needs one restore; m_dragging keeps the two
    // matched however often either method is called.
    if (m_dragging)
        return;
    m_dragging = true;
    grabMouse();
    QGuiApplication::setOverrideCursor(stockCursor(QStringLiteral("crNoDrop")));
}

void TCalendar::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    releaseMouse();
    QGuiApplication::restoreOverrideCursor();
}

void TCalendar::focusInEvent(QFocusEvent*)
{
    // The dotted frame around the selected day depends on the focus.
    update();
}

void TCalendar::focusOutEvent(QFocusEvent*)
{
    update();
}

void TCalendar::hideEvent(QHideEvent*)
{
    // The override cursor applies to the whole application, so it must not remain when the control
    // is hidden in mid-drag.
    endDrag();
}

bool TCalendar::event(QEvent* e)
{
    if (e->type() == CancelModeEvent()) {
        endDrag();
        return true;
    }
    return QWidget::event(e);
}
