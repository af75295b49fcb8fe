#pragma once
// The program's interfaces for screen readers, installed before any window
// exists: the controls' ones.
void installAccessibility();
