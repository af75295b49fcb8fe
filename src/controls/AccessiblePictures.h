#pragma once
// Pictures, the animation and panels for a screen reader: an image with its
// size, an animation that tells whether it runs, a panel.
#include <QAccessibleWidget>

class AccessiblePicture : public QAccessibleWidget, public QAccessibleImageInterface {
public:
    explicit AccessiblePicture(QWidget* widget);

    void* interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;

    QString imageDescription() const override;
    QSize imageSize() const override;
    QPoint imagePosition() const override;
};

class AccessibleAnimation : public QAccessibleWidget {
public:
    explicit AccessibleAnimation(QWidget* widget);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
};

// The interface for a picture, the animation or a panel of this library, null
// for other classes.
QAccessibleInterface* pictureInterface(const QByteArray& className, QWidget* widget);
