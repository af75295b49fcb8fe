#pragma once
// Placeholder of the right kind until the control is built.
#include <QListWidget>

class TFileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TFileListBox(QWidget* parent = nullptr) : QListWidget(parent) {}
};
