#include "controls/TProgressBar.h"

#include "controls/SystemColors.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>

namespace {

// The classic style draws the bar in chunks; the desktop styles draw it smooth.
QStyle* segmentedStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("Windows"));
        if (style)
            style->setParent(qApp);
    }
    return style;
}

} // namespace

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent)
{
    if (QStyle* s = segmentedStyle())
        setStyle(s);
    setOrientation(Qt::Vertical);
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    // A system control: its trough takes the desktop's face colour, not the window's.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, systemColor(SystemColor::clBtnFace));
    pal.setColor(QPalette::Base, systemColor(SystemColor::clBtnFace));
    setPalette(pal);
}

void TProgressBar::setPosition(int position)
{
    setValue(std::clamp(position, minimum(), maximum()));
}
