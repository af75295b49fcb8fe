/*
 * Describes a speed button to assistive technology on top of Qt's stock widget interface; the
 * name, the pressed state and the Press action are answered from the live control, so nothing is
 * cached here.
 */
#include "controls/AccessibleButtons.h"

#include "controls/Accessible.h"
#include "controls/TSpeedButton.h"

AccessibleSpeedButton::AccessibleSpeedButton(TSpeedButton* button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

TSpeedButton* AccessibleSpeedButton::button() const
{
    return static_cast<TSpeedButton*>(widget());
}

QString AccessibleSpeedButton::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        QString caption = button()->Caption();
        // An ampersand in a caption marks its keyboard mnemonic, so "&Open" becomes "Open" before
        // it serves as the fallback name.
        caption.remove(QLatin1Char('&'));
        return accessibleNameOf(button(), caption);
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleSpeedButton::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.pressed = button()->isDown();
    return s;
}

QStringList AccessibleSpeedButton::actionNames() const
{
    return {pressAction()};
}

void AccessibleSpeedButton::doAction(const QString& action)
{
    if (action == pressAction())
        button()->click();
}

QAccessibleInterface* buttonInterface(const QByteArray& className, QWidget* widget)
{
    // The match on the class name is what makes the downcast below valid.
    if (className == TSpeedButton::staticMetaObject.className())
        return new AccessibleSpeedButton(static_cast<TSpeedButton*>(widget));
    return nullptr;
}
