#pragma once
// Placeholder of the right kind until the control is built.
#include <QWidget>

class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPlayer(QWidget* parent = nullptr) : QWidget(parent) {}
};
