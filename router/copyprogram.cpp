/*
 * Builds the Copy window and runs a copy from it. showForOperation and showForRouter both go
 * through showFor, which sets the caption, the number label and the mode in Tag, shows the
 * source's current number and runs the window modally. OK calls DuplicateOperation (Tag 1, with
 * the scope the radio buttons choose) or DuplicateRouter (Tag 2) with the typed number, then
 * closes with accept. Nothing clears the edit or the radio buttons between shows, so a window that
 * is shown again keeps the last typed number and choice.
 */
#include "router/copyprogram.h"

#include "router/copyoperation.h"

#include "data/datamodule.h"
#include "shell/errorhandler.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The one copy window the router window's Duplicate uses; while it is null, Duplicate Router does
// nothing.
TCopyProgram *CopyProgram = nullptr;

namespace {

// Room a title bar takes besides its text: the window's icon and three buttons.
constexpr int TitleBarButtons = 160;

// Creates a W from args and gives it an object name. The parent is passed among args, and it owns
// the widget.
template <class W, class... Args>
W *named(const char *name, Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)...);
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

TCopyProgram::TCopyProgram(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CopyProgram"));
    setWindowTitle(tr("Copy Operation"));

    TeThemeLabel1 = named<QLabel>("TeThemeLabel1", tr("Copy"), this);
    TeThemeLabel2 = named<QLabel>("TeThemeLabel2", QString(), this);
    TeThemeLabel3 = named<QLabel>("TeThemeLabel3", tr("To New"), this);
    TeLabel1 = named<QLabel>("TeLabel1", tr("Part Number"), this);
    Edit1 = named<QLineEdit>("Edit1", this);
    TeRadioButton2 = named<QRadioButton>("TeRadioButton2", tr("Heading and Processes"), this);
    TeRadioButton1 = named<QRadioButton>("TeRadioButton1", tr("Heading Only"), this);
    // Heading and Processes is checked at start, so a first copy takes the item rows as well.
    TeRadioButton2->setChecked(true);
    // The group, owned by the window, keeps exactly one of the two scope buttons checked.
    auto *group = new QButtonGroup(this);
    group->addButton(TeRadioButton2);
    group->addButton(TeRadioButton1);
    TeThemeButton1 = named<QPushButton>("TeThemeButton1", tr("OK"), this);
    TeThemeButton1->setDefault(true);
    TeThemeButton2 = named<QPushButton>("TeThemeButton2", tr("Cancel"), this);
    // OK runs the copy through guarded. Cancel closes with reject and copies nothing.
    connect(TeThemeButton1, &QPushButton::clicked, this, guarded([this] { BitBtn1Click(); }));
    connect(TeThemeButton2, &QPushButton::clicked, this, &QDialog::reject);

    auto *fields = new QGridLayout;
    fields->addWidget(TeThemeLabel1, 0, 0);
    fields->addWidget(TeThemeLabel2, 0, 1);
    fields->addWidget(TeThemeLabel3, 1, 0);
    fields->addWidget(TeLabel1, 1, 1);
    fields->addWidget(Edit1, 2, 0, 1, 2);
    fields->addWidget(TeRadioButton2, 3, 0, 1, 2);
    fields->addWidget(TeRadioButton1, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(TeThemeButton1);
    buttons->addWidget(TeThemeButton2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

void TCopyProgram::showForOperation()
{
    // Mode 1 copies ProgQuery's current row; its number comes from P_PART_NUMBER.
    showFor(1, tr("Copy Operation"), tr("Part Number"), DataModule1->ProgQuery, QStringLiteral("P_PART_NUMBER"));
}

void TCopyProgram::showForRouter()
{
    // Mode 2 copies RouterQuery's current row; its number comes from routernumber.
    showFor(2, tr("Copy Router"), tr("Router Number"), DataModule1->RouterQuery, QStringLiteral("routernumber"));
}

void TCopyProgram::showFor(int mode, const QString &title, const QString &numberLabel, const Dataset &source,
                           const QString &numberField)
{
    setWindowTitle(title);
    // Wide enough for the title beside the title bar's buttons; the fields alone
    // made the window so narrow that the title was cut.
    setMinimumWidth(qMax(minimumSizeHint().width(), fontMetrics().horizontalAdvance(title) * 3 / 2 + TitleBarButtons));
    TeLabel1->setText(numberLabel);
    // BitBtn1Click reads Tag to choose which copy to run.
    Tag = mode;
    // The source number is empty when the dataset is closed or has no current row.
    TeThemeLabel2->setText(source.isOpen() && source.position() >= 0 ? source.text(numberField) : QString());
    // Blocks until OK or Cancel closes the window.
    exec();
}

void TCopyProgram::BitBtn1Click()
{
    // The window closes whether the copy went through or stopped at an error (shown
    // here; what was written stays).
    guard([this] {
        // Any other Tag copies nothing, but the window is still accepted below.
        if (Tag == 1)
            DuplicateOperation(*DataModule1, Edit1->text(),
                               TeRadioButton2->isChecked() ? CopyScope::HeadingAndItems : CopyScope::HeadingOnly);
        else if (Tag == 2)
            DuplicateRouter(*DataModule1, Edit1->text());
    });
    // Reached after an error too, because guard has already shown the error and does not let it
    // escape.
    accept();
}

void TCopyProgram::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus and selection go to the number, so typing replaces the number left over from the last
    // use.
    Edit1->setFocus();
    Edit1->selectAll();
}
