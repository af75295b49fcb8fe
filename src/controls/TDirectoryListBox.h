#pragma once
// Placeholder of the right kind until the control is built.
#include <QListWidget>

class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* parent = nullptr) : QListWidget(parent) {}
};
