#include "controls/TCustomComboBox.h"

#include "platform/Guard.h"

#include <QAbstractItemView>
#include <QKeyEvent>

TCustomComboBox::TCustomComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // The focus comes by click and Tab, not by the wheel: a notch over a
    // closed selector changes its row and leaves the focus where it was.
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QComboBox::activated, this, [this](int row) { guard::run([this, row] { choose(row); }); });
}

bool TCustomComboBox::chooseRow(int row)
{
    if (row < 0 || row >= count())
        return false;
    setCurrentIndex(row);
    emit activated(row);
    return true;
}

void TCustomComboBox::keyPressEvent(QKeyEvent* e)
{
    // Alt+Up opens the list as Alt+Down does, and chooses nothing.
    if (e->key() == Qt::Key_Up && (e->modifiers() & Qt::AltModifier)) {
        showPopup();
        return;
    }
    if (!TypeAhead::takes(e))
        return QComboBox::keyPressEvent(e);
    guard::run([&] {
        const bool backspace = e->key() == Qt::Key_Backspace;
        const QString& prefix = m_typeAhead.key(e);
        if (backspace || prefix.isEmpty())
            return;
        const int row = findPrefix(prefix, count(), [this](int i) { return itemText(i); });
        if (row < 0 || row == currentIndex())
            return;
        setCurrentIndex(row);
        choose(row);
    });
}

void TCustomComboBox::showPopup()
{
    // The open list is a window of its own, which the style gives a menu's
    // colours, and its rows are drawn as menu entries in the colours the view
    // itself names. Both take the selector's instead, as the list boxes
    // beside it do: the background is the selector's field colour.
    QPalette colours = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::Window, colours.color(group, QPalette::Base));
    view()->window()->setPalette(colours);
    view()->setPalette(colours);
    QComboBox::showPopup();
}
