#pragma once
// The speed button for a screen reader: a push button named by its caption,
// whose Press action clicks it as the mouse does.
#include <QAccessibleWidget>

class TSpeedButton;

class AccessibleSpeedButton : public QAccessibleWidget {
public:
    explicit AccessibleSpeedButton(TSpeedButton* button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    TSpeedButton* button() const;
};

// The interface for a button of this library, null for other classes.
QAccessibleInterface* buttonInterface(const QByteArray& className, QWidget* widget);
