#pragma once
// Placeholder of the right kind until the control is built.
#include <QWidget>

class TAnimate : public QWidget {
    Q_OBJECT
public:
    explicit TAnimate(QWidget* parent = nullptr) : QWidget(parent) {}
};
