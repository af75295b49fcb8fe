#pragma once
// A month calendar: a 7 x 7 grid with a header row of abbreviated weekday names
// and the day numbers of one month below. No month or year navigation: the
// keyboard and the wheel move the selection among the month's day cells only.
// With DragMode "dmAutomatic" a left press starts a drag that nothing accepts
// instead of selecting.
#include <QDate>
#include <QWidget>

#include <functional>

class TCalendar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int StartOfWeek READ StartOfWeek WRITE setStartOfWeek)
    Q_PROPERTY(QString DragMode READ DragMode WRITE setDragMode)
public:
    static constexpr int ColCount = 7;
    static constexpr int RowCount = 7;   // row 0 is the header

    explicit TCalendar(QWidget* parent = nullptr);

    // The source of "today" read when a calendar is created; tests replace it.
    static std::function<QDate()>& clock();

    QDate date() const { return m_date; }
    void setDate(const QDate& date);

    int StartOfWeek() const { return m_startOfWeek; }   // 0 = Sunday
    void setStartOfWeek(int day);
    QString DragMode() const;
    void setDragMode(const QString& mode);   // "dmManual" or "dmAutomatic"

    // The day number shown in a cell, 0 for a blank cell or the header.
    int dayAt(int row, int col) const;
    // What a cell shows: the weekday's short name in the header, the day
    // number or nothing below.
    QString cellText(int row, int col) const;
    int selectedRow() const { return m_row; }
    int selectedCol() const { return m_col; }
    QRect cellRect(int row, int col) const;
    bool isDragging() const { return m_dragging; }
    // What a left press on the cell does with DragMode "dmManual": the focus
    // and, on a day, that day. False where it selects nothing: the header, a
    // blank cell, or under "dmAutomatic", where a press starts a drag.
    bool clickCell(int row, int col);

    static bool isLeapYear(int year);
    static int daysInMonth(int year, int month);
    // Layout of a month: the day in a cell (rows 1-6) or 0.
    static int dayAt(int year, int month, int startOfWeek, int row, int col);
    // Weekday of a date, 0 = Sunday.
    static int weekday(const QDate& date);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool event(QEvent*) override;

private:
    void updateSelection();
    bool moveTo(int row, int col);
    void beginDrag();
    void endDrag();

    QDate m_date;
    int m_startOfWeek = 0;
    bool m_automaticDrag = false;
    int m_row = 1;
    int m_col = 0;
    bool m_dragging = false;
    int m_wheelDelta = 0;   // eighths of a degree not yet turned into a move
};
