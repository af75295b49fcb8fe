#include "controls/TCustomComboBox.h"

#include "platform/Guard.h"

#include <QKeyEvent>

TCustomComboBox::TCustomComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int row) { guard::run([this, row] { choose(row); }); });
}

void TCustomComboBox::keyPressEvent(QKeyEvent* e)
{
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

void TCustomComboBox::showEvent(QShowEvent* e)
{
    QComboBox::showEvent(e);
    guard::run([this] { createWindow(); });
}
