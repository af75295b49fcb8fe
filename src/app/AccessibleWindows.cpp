#include "app/AccessibleWindows.h"

#include "controls/Accessible.h"

void installAccessibility()
{
    installAccessibleControls();
}
