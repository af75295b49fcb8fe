#pragma once
// Placeholder of the right kind until the control is built.
#include <QComboBox>

class TFilterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TFilterComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}
};
