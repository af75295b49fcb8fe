#pragma once
// The gauge and the progress bar for a screen reader: progress bars with a
// name, their range and their current value. Their setters send the value
// changes.
#include <QAccessibleWidget>

class AccessibleIndicator : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    AccessibleIndicator(QWidget* widget, int (*minimum)(const QWidget*), int (*maximum)(const QWidget*),
                        int (*value)(const QWidget*));

    void* interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;

    // Read only: the program moves them, not the user.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 0; }

private:
    int (*m_minimum)(const QWidget*);
    int (*m_maximum)(const QWidget*);
    int (*m_value)(const QWidget*);
};

// The interface for an indicator of this library, null for other classes.
QAccessibleInterface* indicatorInterface(const QByteArray& className, QWidget* widget);
