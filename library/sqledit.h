#pragma once
#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Edits the statement and title behind one library query button: the statement one
// line per stored ";"-separated part, the title shown as the button's hint. OK
// stores both in the configuration file; closing any other way stores nothing.
class TSQLEdit : public QDialog {
    Q_OBJECT
public:
    explicit TSQLEdit(QWidget *parent = nullptr);
    void FormCreate() {}

    // The button a statement button click last named (tag), and the one a Ctrl-click
    // opened this editor for; set by the library windows.
    static inline int CurrentButtonTag = 0;
    static inline QPointer<QAbstractButton> CurrentButton;

    QLabel *TeThemeLabel1 = nullptr; // "SQL Statement for Button"
    QLabel *TeThemeLabel2 = nullptr; // the button number
    QPlainTextEdit *TeMemo1 = nullptr;
    QLabel *TeLabel1 = nullptr; // "Title for Hint:"
    QLineEdit *TeSEdit1 = nullptr;
    QPushButton *TeThemeButton1 = nullptr; // OK

    // Each time the editor is shown: the current button's statement and title.
    void FormActivate();
    void TeThemeButton1Click();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TSQLEdit *SQLEdit;
