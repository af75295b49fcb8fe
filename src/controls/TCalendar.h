#pragma once
// Placeholder of the right kind until the control is built.
#include <QWidget>

class TCalendar : public QWidget {
    Q_OBJECT
public:
    explicit TCalendar(QWidget* parent = nullptr) : QWidget(parent) {}
};
