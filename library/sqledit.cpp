/*
 * Edits the statement and hint title of one library query button. The constructor lays out a
 * fixed-size dialog; every show loads the text for the shared CurrentButtonTag, and OK writes it
 * back through ButtonQueries. The library windows must set CurrentButtonTag, and CurrentButton if
 * its hint should follow, before showing the dialog.
 */
#include "library/sqledit.h"

#include "library/buttonqueries.h"

#include "grid/okstrip.h"
#include "shell/errorhandler.h"
#include "shell/mainwindowhost.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSQLEdit *SQLEdit = nullptr;

TSQLEdit::TSQLEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SQLEdit"));
    setWindowTitle(tr("SQL "));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    TeThemeLabel1 = new QLabel(tr("SQL Statement for Button"), this);
    TeThemeLabel1->setObjectName(QStringLiteral("TeThemeLabel1"));
    TeThemeLabel2 = new QLabel(this);
    TeThemeLabel2->setObjectName(QStringLiteral("TeThemeLabel2"));
    TeMemo1 = new QPlainTextEdit(this);
    TeMemo1->setObjectName(QStringLiteral("TeMemo1"));
    TeMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TeMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    TeLabel1 = new QLabel(tr("Title for Hint:"), this);
    TeLabel1->setObjectName(QStringLiteral("TeLabel1"));
    TeSEdit1 = new QLineEdit(this);
    TeSEdit1->setObjectName(QStringLiteral("TeSEdit1"));
    TeThemeButton1 = new QPushButton(QStringLiteral("OK"), this);
    TeThemeButton1->setObjectName(QStringLiteral("TeThemeButton1"));
    TeThemeButton1->setDefault(true);
    TeThemeButton1->setAutoDefault(true);

    auto *heading = new QHBoxLayout;
    heading->addWidget(TeThemeLabel1);
    heading->addWidget(TeThemeLabel2);
    heading->addStretch(1);
    auto *title = new QHBoxLayout;
    title->addWidget(TeLabel1);
    title->addWidget(TeSEdit1, 1);
    title->addWidget(TeThemeButton1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(TeMemo1, 1);
    layout->addLayout(title);
    resize(420, 260);
    // The size set just above becomes both minimum and maximum, so the dialog cannot be resized.
    setFixedSize(size());

    // The click runs inside the general error handler.
    connect(TeThemeButton1, &QPushButton::clicked, this, guarded([this] { TeThemeButton1Click(); }));
}

void TSQLEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    guard([&] {
        // The text is loaded again on every show, so edits from a show that was closed without OK
        // are dropped.
        FormActivate();
        // The dialog is centred only when the main window host is a widget.
        if (auto *main = dynamic_cast<QWidget *>(mainWindowHost()))
            centreOn(this, main->frameGeometry());
    });
}

void TSQLEdit::FormActivate()
{
    const int tag = CurrentButtonTag;
    // The label shows the tag's last digit, e.g. tag 23 shows "3".
    TeThemeLabel2->setText(QString::number(tag % 10));
    TeSEdit1->setText(ButtonQueries::storedTitle(tag));
    // The stored statement is turned into editor form, one line per ";"-separated part; storedText
    // below reverses this before storing.
    TeMemo1->setPlainText(ButtonQueries::editorText(ButtonQueries::storedStatement(tag)));
    TeMemo1->setFocus();
}

void TSQLEdit::TeThemeButton1Click()
{
    const int tag = CurrentButtonTag;
    ButtonQueries::store(tag, ButtonQueries::storedText(TeMemo1->toPlainText()), TeSEdit1->text());
    // CurrentButton is a QPointer, so it is null once its button has been destroyed; otherwise its
    // hint changes at once.
    if (CurrentButton)
        CurrentButton->setToolTip(TeSEdit1->text());
    accept();
}
