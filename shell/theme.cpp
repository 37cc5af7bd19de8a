#include "shell/theme.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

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
    // The platform's own style and palette, remembered before any theme replaces
    // them, so that a theme chooser can go back to them while the program runs.
    static const QString platformStyle = QApplication::style()->name();
    static const QPalette platformPalette = QApplication::palette();
    const QStringList names = themeNames();
    const bool chosenStyle = theme >= 0 && theme < names.size();
    if (chosenStyle) {
        if (QApplication::style()->name().compare(names.at(theme), Qt::CaseInsensitive) != 0)
            if (QStyle *style = QStyleFactory::create(names.at(theme)))
                QApplication::setStyle(style);
    } else if (QApplication::style()->name() != platformStyle) {
        if (QStyle *style = QStyleFactory::create(platformStyle))
            QApplication::setStyle(style);
    }
    QPalette palette = chosenStyle ? QApplication::style()->standardPalette() : platformPalette;
    if (hueShift != 0 || brightness != 0) {
        for (int g = 0; g < QPalette::NColorGroups; ++g) {
            for (int r = 0; r < QPalette::NColorRoles; ++r) {
                const auto group = QPalette::ColorGroup(g);
                const auto role = QPalette::ColorRole(r);
                palette.setColor(group, role, shifted(palette.color(group, role), hueShift, brightness));
            }
        }
    }
    if (palette == QApplication::palette())
        return;
    QApplication::setPalette(palette);
    // Controls with a style sheet took their colours when they were last polished
    // and do not follow the application's palette: polish them again.
    for (QWidget *w : QApplication::allWidgets())
        if (!w->styleSheet().isEmpty())
            w->setStyleSheet(w->styleSheet());
}
