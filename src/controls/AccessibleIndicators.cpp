/*
 * Gives two unrelated indicator widgets one accessible progress bar. indicatorInterface() picks
 * the getters that suit the widget's class and stores them as function pointers; the value methods
 * and the spoken percentage then read through them at each query. No range or value is cached.
 */
#include "controls/AccessibleIndicators.h"

#include "controls/Accessible.h"
#include "controls/TGauge.h"
#include "controls/TProgressBar.h"

AccessibleIndicator::AccessibleIndicator(QWidget* widget, int (*minimum)(const QWidget*),
                                         int (*maximum)(const QWidget*), int (*value)(const QWidget*))
    : QAccessibleWidget(widget, QAccessible::ProgressBar), m_minimum(minimum), m_maximum(maximum), m_value(value)
{
}

void* AccessibleIndicator::interface_cast(QAccessible::InterfaceType t)
{
    // Qt reaches the numeric range and value through this cast; otherwise a reader would get the
    // text alone.
    if (t == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString AccessibleIndicator::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return accessibleNameOf(widget(), QStringLiteral("Хід"));
    case QAccessible::Value: {
        // The sums are done in 64 bits because the product can pass the int range: a value of
        // 50,000,000 times 100 is 5,000,000,000.
        const qint64 low = m_minimum(widget());
        const qint64 span = m_maximum(widget()) - low;
        // The percentage is the share of the range covered, rounded toward zero: from 20 to 60, a
        // value of 29 gives 9 * 100 / 40 = 22%. An empty or reversed range reads as 0%, which also
        // avoids dividing by zero.
        return QStringLiteral("%1%").arg(span > 0 ? (m_value(widget()) - low) * 100 / span : 0);
    }
    default:
        return QAccessibleWidget::text(t);
    }
}

QVariant AccessibleIndicator::currentValue() const
{
    return m_value(widget());
}

QVariant AccessibleIndicator::maximumValue() const
{
    return m_maximum(widget());
}

QVariant AccessibleIndicator::minimumValue() const
{
    return m_minimum(widget());
}

QAccessibleInterface* indicatorInterface(const QByteArray& className, QWidget* widget)
{
    if (className == TGauge::staticMetaObject.className()) {
        // The lambdas capture nothing, so they convert to plain function pointers; each casts to
        // the class just matched and must not be paired with another widget type.
        return new AccessibleIndicator(
            widget, [](const QWidget* w) { return static_cast<const TGauge*>(w)->MinValue(); },
            [](const QWidget* w) { return static_cast<const TGauge*>(w)->MaxValue(); },
            [](const QWidget* w) { return static_cast<const TGauge*>(w)->Progress(); });
    }
    if (className == TProgressBar::staticMetaObject.className()) {
        return new AccessibleIndicator(
            widget, [](const QWidget* w) { return static_cast<const TProgressBar*>(w)->minimum(); },
            [](const QWidget* w) { return static_cast<const TProgressBar*>(w)->maximum(); },
            [](const QWidget* w) { return static_cast<const TProgressBar*>(w)->value(); });
    }
    return nullptr;
}
