/*
 * Answers a screen reader's questions about pictures and animations from the live widget.
 * pictureInterface() picks the object by class name, and that choice is what makes the later casts
 * to TImage and TAnimate valid. A panel needs no class of its own, just the pane role.
 */
#include "controls/AccessiblePictures.h"

#include "controls/Accessible.h"
#include "controls/TAnimate.h"
#include "controls/TImage.h"
#include "controls/TPanel.h"

AccessiblePicture::AccessiblePicture(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

void* AccessiblePicture::interface_cast(QAccessible::InterfaceType t)
{
    // The image interface is a second base class, so the pointer has to be converted to it before
    // it becomes a void pointer.
    if (t == QAccessible::ImageInterface)
        return static_cast<QAccessibleImageInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString AccessiblePicture::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return accessibleNameOf(widget(), QStringLiteral("Зображення"));
    return QAccessibleWidget::text(t);
}

QString AccessiblePicture::imageDescription() const
{
    return text(QAccessible::Name);
}

QSize AccessiblePicture::imageSize() const
{
    // Drawn stretched to the control, or at its own size from the corner and
    // cut off there.
    const auto* image = static_cast<const TImage*>(widget());
    const QSize natural(image->pictureInfo().width, image->pictureInfo().height);
    // For a 300 x 200 picture in a 100 x 250 control, this gives 100 x 250 stretched and 100 x 200
    // unstretched.
    return image->Stretch() ? image->size() : natural.boundedTo(image->size());
}

QPoint AccessiblePicture::imagePosition() const
{
    // Stretched or not, the picture starts at the control's top left corner, given here in screen
    // coordinates.
    return widget()->mapToGlobal(QPoint(0, 0));
}

AccessibleAnimation::AccessibleAnimation(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Animation) {}

QString AccessibleAnimation::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return accessibleNameOf(widget(), QStringLiteral("Анімація"));
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleAnimation::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.animated = static_cast<const TAnimate*>(widget())->Active();
    return s;
}

QAccessibleInterface* pictureInterface(const QByteArray& className, QWidget* widget)
{
    if (className == TImage::staticMetaObject.className())
        return new AccessiblePicture(widget);
    if (className == TAnimate::staticMetaObject.className())
        return new AccessibleAnimation(widget);
    if (className == TPanel::staticMetaObject.className())
        return new QAccessibleWidget(widget, QAccessible::Pane);
    return nullptr;
}
