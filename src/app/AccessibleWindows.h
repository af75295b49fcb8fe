#pragma once
// The program's interfaces for screen readers, installed before any window
// exists: the controls' ones, and the windows': the main window a frame, the
// about window a dialog, the error reports alerts (named by their title, the
// message as their description).
void installAccessibility();
