#pragma once
// The file and directory lists and the two selectors for a screen reader: a
// list of rows and a combo box of rows, named by their hint or by what they
// hold. A row's Press action and its selection do what the mouse does: a
// click on a list row (the file list's click event), a double-click on a
// directory row (it opens), the choice of a selector's row.
#include "controls/AccessibleGrid.h"

class TCustomComboBox;
class TCustomListBox;

class AccessibleListBox : public AccessibleGrid {
public:
    AccessibleListBox(TCustomListBox* list, QString fallbackName, bool pressOpens);

    QString text(QAccessible::Text t) const override;
    int rowCount() const override;
    QString cellText(int row, int column) const override;
    QRect cellRect(int row, int column) const override;
    bool isCellSelected(int row, int column) const override;
    bool isCellCurrent(int row, int column) const override;
    bool clickCell(int row, int column) override;
    void pressCell(int row, int column) override;
    int childIndexAt(const QPoint& at) const override;

private:
    TCustomListBox* list() const;

    QString m_fallbackName;
    bool m_pressOpens;
};

class AccessibleComboBox : public AccessibleGrid {
public:
    AccessibleComboBox(TCustomComboBox* combo, QString fallbackName);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    int rowCount() const override;
    QString cellText(int row, int column) const override;
    QRect cellRect(int row, int column) const override;
    bool isCellSelected(int row, int column) const override;
    bool clickCell(int row, int column) override;

private:
    TCustomComboBox* combo() const;

    QString m_fallbackName;
};

// The interface for a list or a selector of this library, null for other
// classes.
QAccessibleInterface* listInterface(const QByteArray& className, QWidget* widget);
