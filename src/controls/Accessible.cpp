#include "controls/Accessible.h"

#include "controls/AccessibleButtons.h"
#include "controls/AccessibleGrid.h"
#include "controls/AccessibleIndicators.h"
#include "controls/AccessibleMediaPlayer.h"
#include "controls/AccessiblePictures.h"

#include <QAccessible>
#include <QWidget>

namespace {

QAccessibleInterface* controlInterface(const QString& key, QObject* object)
{
    // Asked for each class of the object's hierarchy in turn: an interface is
    // given at the control's own class (or the family's base class), before
    // Qt's factory answers for the Qt class beneath it.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    const QByteArray name = key.toLatin1();
    if (QAccessibleInterface* iface = buttonInterface(name, widget))
        return iface;
    if (QAccessibleInterface* iface = indicatorInterface(name, widget))
        return iface;
    if (QAccessibleInterface* iface = pictureInterface(name, widget))
        return iface;
    if (QAccessibleInterface* iface = mediaPlayerInterface(name, widget))
        return iface;
    return gridInterface(name, widget);
}

} // namespace

void installAccessibleControls()
{
    QAccessible::installFactory(controlInterface);
}

QString accessibleNameOf(const QWidget* widget, const QString& fallback)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (!widget->toolTip().isEmpty())
        return widget->toolTip();
    return fallback;
}
