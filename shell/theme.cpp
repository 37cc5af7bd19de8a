#include "shell/theme.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

QColor shifted(const QColor &c, int hueShift, int brightness)
{
    float h, s, l, a;
    c.getHslF(&h, &s, &l, &a);
    if (h >= 0) {
        h += float(hueShift) / 360.0f;
        h -= float(int(h));
        if (h < 0)
            h += 1.0f;
    }
    l = qBound(0.0f, l + float(brightness) / 255.0f, 1.0f);
    return QColor::fromHslF(h, s, l, a);
}

} // namespace

QStringList themeNames()
{
    return QStyleFactory::keys();
}

void applyTheme(int theme, int hueShift, int brightness)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // The platform's own style, remembered before any theme replaces it, so that a
    // theme chooser can go back to it while the program runs.
    static const QString platformStyle = QApplication::style()->name();
    static bool paletteShifted = false;
    const QStringList names = themeNames();
    if (theme >= 0 && theme < names.size()) {
        if (QStyle *style = QStyleFactory::create(names.at(theme)))
            QApplication::setStyle(style);
    } else if (theme < 0 && QApplication::style()->name() != platformStyle) {
        if (QStyle *style = QStyleFactory::create(platformStyle))
            QApplication::setStyle(style);
    }
    if (hueShift == 0 && brightness == 0) {
        // An earlier shift set the palette explicitly; it stays until replaced.
        if (paletteShifted) {
            QApplication::setPalette(QApplication::style()->standardPalette());
            paletteShifted = false;
        }
        return;
    }
    QPalette palette = QApplication::style()->standardPalette();
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            palette.setColor(group, role, shifted(palette.color(group, role), hueShift, brightness));
        }
    }
    QApplication::setPalette(palette);
    paletteShifted = true;
}
