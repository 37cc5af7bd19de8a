/*
 * Builds a dialog with a theme list and hue and brightness sliders, and reports each change
 * through themeChanged so it can be previewed. setValues loads the starting values with loading_
 * set, which suppresses the change signals this causes, and remembers those values. theme() maps
 * the selected list entry back to a theme number. reject compares the current values with the
 * remembered ones and emits the remembered ones only when something differs.
 */
#include "settings/themechooser.h"

#include "shell/theme.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QSlider *slider(QWidget *parent, const char *name, int minimum, int maximum)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(minimum, maximum);
    s->setMinimumWidth(200);
    return s;
}

} // namespace

TThemeChooser::TThemeChooser(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ThemeChooser"));
    setWindowTitle(tr("Theme"));

    ThemeList = new QComboBox(this);
    ThemeList->setObjectName(QStringLiteral("ThemeList"));
    // Entry 0 is the default style and the entries after it are themeNames(), so list index minus
    // one gives the style number; Light and Dark carry their value as item data instead.
    ThemeList->addItem(tr("(default)"));
    ThemeList->addItems(themeNames());
    ThemeList->addItem(tr("Light"), LightTheme);
    ThemeList->addItem(tr("Dark"), DarkTheme);
    HueSlider = slider(this, "HueSlider", -180, 180);
    BrightnessSlider = slider(this, "BrightnessSlider", -255, 255);

    auto *buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TThemeChooser::reject);

    auto *form = new QFormLayout;
    form->addRow(tr("Theme:"), ThemeList);
    form->addRow(tr("Color:"), HueSlider);
    form->addRow(tr("Brightness:"), BrightnessSlider);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(ThemeList, &QComboBox::currentIndexChanged, this, &TThemeChooser::changed);
    connect(HueSlider, &QSlider::valueChanged, this, &TThemeChooser::changed);
    connect(BrightnessSlider, &QSlider::valueChanged, this, &TThemeChooser::changed);
}

void TThemeChooser::setValues(int theme, int hue, int brightness)
{
    // The rollback restores loading_ when setValues returns, so the changes made below emit
    // nothing.
    const QScopedValueRollback<bool> loading(loading_, true);
    initialTheme_ = theme;
    initialHue_ = hue;
    initialBrightness_ = brightness;
    // A stored theme beyond the styles of this machine shows as the default one.
    const int palette = ThemeList->findData(theme);
    const int styles = int(themeNames().size());
    // A theme matching an entry's data selects that entry first. Otherwise, with three style
    // names, theme 2 selects index 3, while theme 5 falls back to index 0.
    ThemeList->setCurrentIndex(palette >= 0 ? palette : theme >= 0 && theme < styles ? theme + 1 : 0);
    HueSlider->setValue(hue);
    BrightnessSlider->setValue(brightness);
}

int TThemeChooser::theme() const
{
    const QVariant palette = ThemeList->currentData();
    // Only Light and Dark carry data, so for the other entries index 0 gives -1 and index 3 gives
    // 2.
    return palette.isValid() ? palette.toInt() : ThemeList->currentIndex() - 1;
}

int TThemeChooser::hue() const
{
    return HueSlider->value();
}

int TThemeChooser::brightness() const
{
    return BrightnessSlider->value();
}

void TThemeChooser::changed()
{
    // Suppressed while setValues fills the controls, so only user changes are reported.
    if (!loading_)
        emit themeChanged(theme(), hue(), brightness());
}

void TThemeChooser::reject()
{
    // Emits the opening values only if a preview changed something, then closes; both Cancel and
    // Escape reach here.
    if (theme() != initialTheme_ || hue() != initialHue_ || brightness() != initialBrightness_)
        emit themeChanged(initialTheme_, initialHue_, initialBrightness_);
    QDialog::reject();
}
