#pragma once
// What the drive and filter selectors share: a drop-down list that is not
// editable, whose rows are chosen with the mouse, the navigation keys or by
// typed prefix (500 ms rule; Backspace only shortens the prefix). Typing
// never opens the drop-down; Alt+Up, Alt+Down and F4 do.
#include "controls/TypeAhead.h"

#include <QComboBox>

class TCustomComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCustomComboBox(QWidget* parent = nullptr);

    int ItemIndex() const { return currentIndex(); }
    TypeAhead& typeAhead() { return m_typeAhead; }
    void showPopup() override;

    // What choosing the row in the drop-down list does. False for a row the
    // selector does not have.
    bool chooseRow(int row);

protected:
    // The user chose `row` (already the current one). Errors propagate.
    virtual void choose(int row) = 0;

    void keyPressEvent(QKeyEvent* e) override;

private:
    TypeAhead m_typeAhead;
};
