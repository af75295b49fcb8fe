#pragma once
// The platform's progress bar as the layouts use it: vertical, range 0..100,
// position 0, no text, drawn in segments rather than as a smooth bar. Like the
// system control, it shows a position outside the range at the nearer end.
#include <QProgressBar>

class TProgressBar : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(int Position READ Position WRITE setPosition)
public:
    explicit TProgressBar(QWidget* parent = nullptr);

    int Position() const { return value(); }
    void setPosition(int position);
};
