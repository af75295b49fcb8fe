#pragma once
// A single-line edit box whose selection shows only while it has the keyboard
// focus, as in the platform's edit box: text selected while the focus is
// elsewhere (the file list selects the whole name it puts here) stays
// selected, and is drawn in the box's own colours until the box gets the
// focus. The selection colours are the ones the box inherits.
#include <QLineEdit>

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applySelectionColours();

    bool m_applying = false;
};
