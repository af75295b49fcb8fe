#pragma once
// Placeholder of the right kind until the control is built.
#include <QComboBox>

class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}
};
