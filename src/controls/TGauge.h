#pragma once
// Placeholder of the right kind until the control is built.
#include <QWidget>

class TGauge : public QWidget {
    Q_OBJECT
public:
    explicit TGauge(QWidget* parent = nullptr) : QWidget(parent) {}
};
