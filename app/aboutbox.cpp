/*
 * Builds the fixed-size About dialog: centred labels for the product name, the version and the
 * maker, stacked above an OK button that closes the dialog through accept. ProductName and Version
 * stay reachable as members; the maker label is only a local.
 */
#include "app/aboutbox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

TAboutBox *AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About"));

    ProductName = new QLabel(tr("Verodan Database"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    // Half again the default point size in integer arithmetic: 10 becomes 15, 9 becomes 13.
    big.setPointSize(big.pointSize() * 3 / 2);
    big.setBold(true);
    ProductName->setFont(big);
    ProductName->setAlignment(Qt::AlignCenter);

    Version = new QLabel(tr("Version ") + QStringLiteral(VERODAN_VERSION), this);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setAlignment(Qt::AlignCenter);

    auto *maker = new QLabel(tr("Quorvane Software"), this);
    maker->setObjectName(QStringLiteral("Copyright"));
    maker->setAlignment(Qt::AlignCenter);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("OKButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ProductName);
    layout->addWidget(Version);
    layout->addWidget(maker);
    layout->addWidget(buttons);
    setFixedSize(320, 180);
}
