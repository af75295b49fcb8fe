#pragma once
// Placeholder of the right kind until the control is built.
#include <QProgressBar>

class TProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TProgressBar(QWidget* parent = nullptr) : QProgressBar(parent) {}
};
