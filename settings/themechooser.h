#pragma once
#include <QDialog>

class QComboBox;
class QPushButton;
class QSlider;

// The theme chooser: a style, a hue shift and a brightness shift. Every change is
// reported at once (themeChanged) so the application shows it while choosing;
// Cancel reports the values the chooser was opened with.
class TThemeChooser : public QDialog {
    Q_OBJECT
public:
    explicit TThemeChooser(QWidget *parent = nullptr);

    // theme -1 is the platform's default style, 0, 1, 2 ... the entries of themeNames().
    void setValues(int theme, int hue, int brightness);
    int theme() const;
    int hue() const;
    int brightness() const;

    QComboBox *ThemeList = nullptr;
    QSlider *HueSlider = nullptr;
    QSlider *BrightnessSlider = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void reject() override;

Q_SIGNALS:
    void themeChanged(int theme, int hue, int brightness);

private:
    void changed();

    bool loading_ = false;
    int initialTheme_ = -1;
    int initialHue_ = 0;
    int initialBrightness_ = 0;
};
