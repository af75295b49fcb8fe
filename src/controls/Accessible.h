#pragma once
// Screen-reader interfaces of the controls. installAccessibleControls()
// registers the factory that gives each control of this library its
// interface (role, name, states, value, actions); Qt's own widgets keep
// theirs. Each family's interfaces live in an Accessible*.h of its own.
#include <QString>

class QWidget;

void installAccessibleControls();

// A control's name for a screen reader: its accessibleName when the layout
// gives one, else its hint, else `fallback` (a word saying what it holds).
QString accessibleNameOf(const QWidget* widget, const QString& fallback);
