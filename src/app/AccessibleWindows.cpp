/*
 * Supplies screen readers with interfaces for the program's windows and message boxes. Qt calls
 * the installed factory with a class name and the object, and goes on to other factories when it
 * gets null. The factory answers for three class names and leaves the rest to them.
 */
#include "app/AccessibleWindows.h"

#include "controls/Accessible.h"
#include "forms/unit1.h"
#include "forms/unit3.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMessageBox>

namespace {

class AccessibleMessageBox : public QAccessibleWidget {
public:
    explicit AccessibleMessageBox(QMessageBox* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return static_cast<const QMessageBox*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* windowInterface(const QString& key, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Qt asks for each class up the object's hierarchy, so a match on a base class's name also
    // makes the casts below valid.
    const QByteArray name = key.toLatin1();
    if (name == TForm1::staticMetaObject.className())
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (name == TAboutBox1::staticMetaObject.className())
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    if (name == QMessageBox::staticMetaObject.className())
        return new AccessibleMessageBox(static_cast<QMessageBox*>(widget));
    return nullptr;
}

} // namespace

void installAccessibility()
{
    installAccessibleControls();
    // Qt asks the factory installed last first.
    QAccessible::installFactory(windowInterface);
}
