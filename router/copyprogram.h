#pragma once
#include <QDialog>

class Dataset;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Copy window: duplicates the current operation (mode 1) or the current router
// (mode 2) under a new number. The caller sets the captions and the mode and shows
// it modally; OK runs the copy. The typed number and the choice of the radio
// buttons stay from one use to the next.
class TCopyProgram : public QDialog {
    Q_OBJECT
public:
    explicit TCopyProgram(QWidget *parent = nullptr);
    void FormCreate() {}

    // The main window's Duplicate Operation and the router window's Duplicate Router.
    void showForOperation();
    void showForRouter();

    // OK: copies in the mode of Tag, then closes with the result OK (also after an
    // error, which is shown).
    void BitBtn1Click();

    int Tag = 0; // 1 = operation, 2 = router

    QLabel *TeThemeLabel1 = nullptr;
    QLabel *TeThemeLabel2 = nullptr;
    QLabel *TeThemeLabel3 = nullptr;
    QLabel *TeLabel1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QRadioButton *TeRadioButton2 = nullptr; // Heading and Processes
    QRadioButton *TeRadioButton1 = nullptr; // Heading Only
    QPushButton *TeThemeButton1 = nullptr;  // OK
    QPushButton *TeThemeButton2 = nullptr;  // Cancel

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Sets the captions and the mode, shows the source's number and runs the window.
    void showFor(int mode, const QString &title, const QString &numberLabel, const Dataset &source,
                 const QString &numberField);
};

extern TCopyProgram *CopyProgram;
