#pragma once
#include <QPalette>
#include <QStringList>

// The old skins map to Qt styles: theme -1 is the platform's default style (a later
// -1 goes back to it), 0, 1, 2 ... pick an entry of themeNames(). Two more live below
// -1 so that installing a style never renumbers them: LightTheme and DarkTheme, the
// Fusion style with a light or a dark palette. hueShift turns the palette's hue by
// that many degrees, brightness adds to its lightness (-255 .. 255).
inline constexpr int LightTheme = -2;
inline constexpr int DarkTheme = -3;
QStringList themeNames();
void applyTheme(int theme, int hueShift, int brightness);

QPalette lightPalette();
QPalette darkPalette();
// base with the hue and brightness shifts; every text colour is then moved towards
// black or white where needed so that it stays readable on its background.
QPalette shiftedPalette(const QPalette &base, int hueShift, int brightness);
// WCAG contrast ratio of two colours, 1 .. 21.
double contrastRatio(const QColor &a, const QColor &b);
// The text colour roles and the background each is drawn on.
struct TextOnBackground {
    QPalette::ColorRole text;
    QPalette::ColorRole background;
};
const QList<TextOnBackground> &textRoles();
