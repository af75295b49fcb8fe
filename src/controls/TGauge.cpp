/*
 * Keeps a value within a range and turns it into a whole percentage, from which the bar and the
 * text are drawn. The setters change the state and ask for a redraw; paintEvent then copies the
 * image that render builds afresh. PercentDone alone computes the fraction, so bar, text and the
 * redraw test in setProgress agree.
 */
#include "controls/TGauge.h"

#include "controls/SystemColors.h"
#include "platform/Exceptions.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>
#include <cstdint>

TGauge::TGauge(QWidget* parent) : QWidget(parent), m_back(clWhite), m_fore(clBlack)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGauge::setProgress(int value)
{
    value = std::clamp(value, m_min, m_max);
    if (value == m_progress)
        return;
    // Taken before m_progress changes: in a range of 0 to 1000, going from 500 to 505 stays at 50
    // percent and repaints nothing, though the accessibility event is still sent.
    const int before = PercentDone();
    m_progress = value;
    QAccessibleValueChangeEvent changed(this, value);
    QAccessible::updateAccessibility(&changed);
    if (PercentDone() != before)
        repaint();
}

void TGauge::setMinValue(int value)
{
    if (value == m_min)
        return;
    // Refused before anything is stored. Equal to the maximum is allowed; PercentDone then answers
    // 0 instead of dividing by zero.
    if (value > m_max)
        throw EInvalidOperation(QStringLiteral("Value must be between %1 and %2").arg(INT32_MIN).arg(m_max));
    m_min = value;
    m_progress = std::max(m_progress, m_min);
    update();
}

void TGauge::setMaxValue(int value)
{
    if (value == m_max)
        return;
    if (value < m_min)
        throw EInvalidOperation(QStringLiteral("Value must be between %1 and %2").arg(m_min).arg(INT32_MAX));
    m_max = value;
    m_progress = std::min(m_progress, m_max);
    update();
}

int TGauge::PercentDone() const
{
    if (m_max == m_min)
        return 0;
    // 64 bits, because the range or the product with 100 can overflow an int. The remainder is
    // dropped: 199 of 200 gives 99.
    return int((std::int64_t(m_progress) - m_min) * 100 / (std::int64_t(m_max) - m_min));
}

void TGauge::setShowText(bool on)
{
    if (on == m_showText)
        return;
    m_showText = on;
    update();
}

void TGauge::setBackColor(const QColor& c)
{
    if (c == m_back)
        return;
    m_back = c;
    update();
}

void TGauge::setForeColor(const QColor& c)
{
    if (c == m_fore)
        return;
    m_fore = c;
    update();
}

void TGauge::setBackColorName(const QString& name)
{
    const QColor c = colorByName(name);
    if (!c.isValid())
        return;
    m_backName = name;
    setBackColor(c);
}

void TGauge::setForeColorName(const QString& name)
{
    const QColor c = colorByName(name);
    if (!c.isValid())
        return;
    m_foreName = name;
    setForeColor(c);
}

QImage TGauge::render() const
{
    const int w = width();
    const int h = height();
    QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    image.fill(Qt::black);
    if (w < 3 || h < 3)
        return image;

    QPainter p(&image);
    const QRect inside(1, 1, w - 2, h - 2);
    p.fillRect(inside, m_back);
    // The bar ends (exclusive) at (W - 1) × percent ÷ 100, so 100 fills the inside.
    const int end = int(std::int64_t(w - 1) * PercentDone() / 100);
    // At a width of 102, 50 percent fills columns 1 to 49, while 1 percent ends at 1 and fills
    // none.
    if (end > 1)
        p.fillRect(QRect(1, 1, end - 1, h - 2), m_fore);

    if (m_showText) {
        QFont f = font();
        // Every text pixel must be the exact inverse of what lies beneath it.
        f.setStyleStrategy(QFont::NoAntialias);
        p.setFont(f);
        p.setPen(Qt::white);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QStringLiteral("%1%").arg(PercentDone()));
    }
    return image;
}

void TGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, render());
}
