#include "shell/theme.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <cmath>

namespace {

// Normal text needs 4.5:1 to stay readable (WCAG AA).
constexpr double ReadableContrast = 4.5;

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

double luminance(const QColor &c)
{
    auto channel = [](float v) { return v <= 0.03928f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

// The text colour itself when it is readable, else the same hue moved towards black
// or white (whichever the background allows) until it is.
QColor readableOn(const QColor &text, const QColor &background)
{
    if (contrastRatio(text, background) >= ReadableContrast)
        return text;
    const bool darkText = contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background);
    QColor c = text.toHsl();
    for (int step = 0; step < 20 && contrastRatio(c, background) < ReadableContrast; ++step) {
        const float l = c.lightnessF() + (darkText ? -0.05f : 0.05f);
        c = QColor::fromHslF(c.hslHueF(), c.hslSaturationF(), qBound(0.0f, l, 1.0f), c.alphaF());
    }
    return contrastRatio(c, background) >= ReadableContrast ? c : QColor(darkText ? Qt::black : Qt::white);
}

QPalette fromColors(const QColor &window, const QColor &text, const QColor &base, const QColor &alternate,
                    const QColor &button, const QColor &highlight, const QColor &highlightedText,
                    const QColor &disabledText, const QColor &link)
{
    QPalette p(button, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, alternate);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, highlightedText);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Link, link);
    p.setColor(QPalette::LinkVisited, link);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, button);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    return p;
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

const QList<TextOnBackground> &textRoles()
{
    static const QList<TextOnBackground> roles = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::Link, QPalette::Base},
    };
    return roles;
}

QPalette lightPalette()
{
    return fromColors(QColor(0xef, 0xef, 0xef), QColor(0x1a, 0x1a, 0x1a), Qt::white, QColor(0xf4, 0xf4, 0xf4),
                      QColor(0xe4, 0xe4, 0xe4), QColor(0x2a, 0x6a, 0xc8), Qt::white, QColor(0x76, 0x76, 0x76),
                      QColor(0x1a, 0x5a, 0xb0));
}

QPalette darkPalette()
{
    return fromColors(QColor(0x2b, 0x2b, 0x2e), QColor(0xe8, 0xe8, 0xe8), QColor(0x1e, 0x1e, 0x20),
                      QColor(0x26, 0x26, 0x29), QColor(0x3a, 0x3a, 0x3e), QColor(0x2f, 0x65, 0xb8), Qt::white,
                      QColor(0x9a, 0x9a, 0x9a), QColor(0x8a, 0xb8, 0xff));
}

QPalette shiftedPalette(const QPalette &base, int hueShift, int brightness)
{
    QPalette palette = base;
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            palette.setColor(group, role, shifted(palette.color(group, role), hueShift, brightness));
        }
    }
    // Brightness moves text and background alike: a shift far enough makes both the
    // same colour (and some styles' own palettes start below it). Disabled text is
    // meant to be faint and is left as it is.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (const TextOnBackground &pair : textRoles())
            palette.setColor(group, pair.text,
                             readableOn(palette.color(group, pair.text), palette.color(group, pair.background)));
    return palette;
}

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
    // The platform gives some kinds of control (item views, menus, tabs ...) palettes
    // of their own, which an application palette does not reach: a dark palette would
    // leave the grids white. They get the chosen palette too, and their own back.
    static const char *const ownPaletteClasses[] = {"QAbstractItemView", "QHeaderView", "QMenu",     "QMenuBar",
                                                    "QTabBar",           "QLineEdit",   "QTextEdit", "QTextControl",
                                                    "QAbstractButton",   "QToolButton", "QLabel",    "QMessageBoxLabel",
                                                    "QComboBox",         "QGroupBox",   "QCheckBox", "QRadioButton"};
    static const QList<QPalette> platformClassPalettes = [] {
        QList<QPalette> out;
        for (const char *name : ownPaletteClasses)
            out << QApplication::palette(name);
        return out;
    }();
    const QStringList names = themeNames();
    const bool ownPalette = theme == LightTheme || theme == DarkTheme;
    const bool chosenStyle = theme >= 0 && theme < names.size();
    const QString styleName = ownPalette ? QStringLiteral("Fusion") : chosenStyle ? names.at(theme) : platformStyle;
    if (QApplication::style()->name().compare(styleName, Qt::CaseInsensitive) != 0)
        if (QStyle *style = QStyleFactory::create(styleName))
            QApplication::setStyle(style);
    const QPalette start = theme == LightTheme  ? lightPalette()
                           : theme == DarkTheme ? darkPalette()
                           : chosenStyle        ? QApplication::style()->standardPalette()
                                                : platformPalette;
    // The desktop's own palette, unshifted, is the desktop's business.
    const bool platform = !ownPalette && !chosenStyle && hueShift == 0 && brightness == 0;
    const QPalette palette = platform ? platformPalette : shiftedPalette(start, hueShift, brightness);
    const bool classesFollow =
        QApplication::palette(ownPaletteClasses[0]) == (platform ? platformClassPalettes.first() : palette);
    if (palette == QApplication::palette() && classesFollow)
        return;
    QApplication::setPalette(palette);
    for (qsizetype i = 0; i < platformClassPalettes.size(); ++i)
        QApplication::setPalette(platform ? platformClassPalettes.at(i) : palette, ownPaletteClasses[i]);
    // Controls with a style sheet took their colours when they were last polished
    // and do not follow the application's palette: polish them again.
    for (QWidget *w : QApplication::allWidgets())
        if (!w->styleSheet().isEmpty())
            w->setStyleSheet(w->styleSheet());
}
