#pragma once
#include <QStringList>

// The old skins map to Qt styles: theme -1 is the platform's default style (a later
// -1 goes back to it), 0, 1, 2 ... pick an entry of themeNames(). hueShift turns the
// palette's hue by that many degrees, brightness adds to its lightness (-255 .. 255).
QStringList themeNames();
void applyTheme(int theme, int hueShift, int brightness);
