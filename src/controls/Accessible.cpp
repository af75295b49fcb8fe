#include "controls/Accessible.h"

#include "controls/AccessibleButtons.h"
#include "controls/AccessibleCalendar.h"
#include "controls/AccessibleIndicators.h"
#include "controls/AccessibleLists.h"
#include "controls/AccessibleMediaPlayer.h"
#include "controls/AccessiblePictures.h"

#include <QAccessible>
#include <QWidget>

namespace {

QAccessibleInterface* controlInterface(const QString& key, QObject* object)
{
    // Asked for each class of the object's hierarchy in turn, from its own:
    // the first class of this library answers, before Qt's factory answers
    // for the Qt class beneath it.
    if (!object || !object->isWidgetType())
        return nullptr;
    using Family = QAccessibleInterface* (*)(const QByteArray&, QWidget*);
    static constexpr Family families[] = {buttonInterface,      indicatorInterface, pictureInterface,
                                          mediaPlayerInterface, listInterface,      calendarInterface};
    const QByteArray name = key.toLatin1();
    for (const Family family : families) {
        if (QAccessibleInterface* iface = family(name, static_cast<QWidget*>(object)))
            return iface;
    }
    return nullptr;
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
