/*
 * Shows the list of operations that a library update changed, prints that list, and prints one
 * chosen report for each changed operation. ShowUpdateSummary appends the summary lines to the
 * current Propagation run, puts them in TeMemo1, shows the global UpdateList modally and then
 * zeroes the run's counters. FormCreate fills the report box and leaves it empty, and the report
 * button refuses to print until a report is chosen. ReopenGridData reloads a grid's dataset after
 * a run.
 */
#include "library/updatelist.h"

#include "library/propagation.h"

#include "data/connection.h"
#include "data/datamodule.h"
#include "grid/dbgrid.h"
#include "reports/engine/output.h"
#include "reports/reportrun.h"
#include "shell/errorhandler.h"
#include "shell/mainwindowhost.h"
#include "shell/prompter.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The dialog shared by ShowUpdateSummary. While it is null, the summary is added to the run but
// not shown.
TUpdateList *UpdateList = nullptr;

TUpdateList::TUpdateList(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdateList"));
    setWindowTitle(tr("Update Tools"));

    TeHeaderPanel1 = new QGroupBox(tr("Changed Operations"), this);
    TeHeaderPanel1->setObjectName(QStringLiteral("TeHeaderPanel1"));
    TeMemo1 = new QPlainTextEdit(TeHeaderPanel1);
    TeMemo1->setObjectName(QStringLiteral("TeMemo1"));
    // Without wrapping, each line of the list stays one line, as it is printed.
    TeMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    TeMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TeMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *panel = new QVBoxLayout(TeHeaderPanel1);
    panel->addWidget(TeMemo1);

    TeEffectSpeedButton1 = new QToolButton(this);
    TeEffectSpeedButton1->setObjectName(QStringLiteral("TeEffectSpeedButton1"));
    TeEffectSpeedButton1->setText(tr("Print"));
    TeEffectSpeedButton1->setToolTip(tr("Print List"));
    TeEffectSpeedButton2 = new QToolButton(this);
    TeEffectSpeedButton2->setObjectName(QStringLiteral("TeEffectSpeedButton2"));
    TeEffectSpeedButton2->setText(tr("Reports"));
    TeEffectSpeedButton2->setToolTip(tr("Print Tarnels"));
    TeLabel1 = new QLabel(tr("Report:"), this);
    TeLabel1->setObjectName(QStringLiteral("TeLabel1"));
    TeComboBox1 = new QComboBox(this);
    TeComboBox1->setObjectName(QStringLiteral("TeComboBox1"));
    TeComboBox1->setEditable(false);
    TeComboBox1->setMinimumContentsLength(16);
    TeButton1 = new QPushButton(QStringLiteral("&Close"), this);
    TeButton1->setObjectName(QStringLiteral("TeButton1"));
    TeButton1->setAutoDefault(false);

    auto *report = new QHBoxLayout;
    report->addWidget(TeLabel1);
    report->addWidget(TeComboBox1, 1);
    report->addWidget(TeEffectSpeedButton2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(TeEffectSpeedButton1);
    bottom->addStretch(1);
    bottom->addWidget(TeButton1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TeHeaderPanel1, 1);
    layout->addLayout(report);
    layout->addLayout(bottom);
    setFixedSize(360, 420);

    connect(TeEffectSpeedButton1, &QToolButton::clicked, this, guarded([this] { TeEffectSpeedButton1Click(); }));
    connect(TeEffectSpeedButton2, &QToolButton::clicked, this, guarded([this] { TeEffectSpeedButton2Click(); }));
    connect(TeButton1, &QPushButton::clicked, this, &QDialog::accept);
}

void TUpdateList::FormCreate()
{
    TeComboBox1->clear();
    TeComboBox1->addItems(reportFileNames());
    // No report starts chosen, so the report button asks for a choice until one is picked.
    TeComboBox1->setCurrentIndex(-1);
}

void TUpdateList::TeEffectSpeedButton1Click()
{
    report::RenderedDocument doc;
    report::TextStyle style;
    style.font = QFont(font().family());
    style.font.setPointSizeF(12);
    style.color = Qt::black;
    doc.styles.push_back(style);
    // The printed height of "X", in points as the pages measure.
    const QFontMetricsF metrics(style.font);
    // The font's height is converted from screen pixels to points. For example, 16 px at 96 dpi
    // gives 12 pt, and the top margin is five such lines.
    const double h = metrics.height() * 72.0 / logicalDpiY();
    const double top = 5 * h;
    const QSizeF paper = reportPrinter().pageLayout().fullRect(QPageLayout::Point).size();
    const QStringList lines = TeMemo1->toPlainText().split(QLatin1Char('\n'));
    // Each page that listPages returns becomes one rendered page of paper size.
    for (const QStringList &pageLines : Propagation::listPages(lines)) {
        report::RenderedPage page;
        page.size = paper;
        double y = top;
        for (const QString &line : pageLines) {
            // y moves down one line before each item, so the first baseline is at top + h. Each
            // item's rect spans the line above its baseline, starting 5 points in, with three
            // spaces of indent.
            y += h;
            report::PageItem item;
            item.style = 0;
            item.text = QStringLiteral("   ") + line;
            item.origin = QPointF(5, y);
            item.rect = QRectF(5, y - h, paper.width() - 5, h);
            page.items.push_back(item);
        }
        doc.pages.push_back(page);
    }
    PrintRenderedDocument(std::move(doc), UpdatedProgramsTitle);
}

void TUpdateList::TeEffectSpeedButton2Click()
{
    const QString report = TeComboBox1->currentText();
    if (report.isEmpty()) {
        prompter().message(tr("Choose Report"));
        return;
    }
    SqlConnection &plan = DataModule1->ADOConnection1;
    QStringList keys;
    {
        // Each changed program appears once, however many of its rows changed. The statement is
        // finished when the block ends, before the operations are reopened.
        Statement changed = plan.prepareCached(QStringLiteral("select distinct P_ID from changed"));
        while (changed.next())
            keys << changed.columnText(0);
    }
    Dataset &operations = DataModule1->ProgQuery;
    struct Rebuild {
        // The destructor runs whether the loop finishes or an exception leaves the function.
        ~Rebuild()
        {
            // The operation list comes back from the filter controls also after an error.
            guard([] {
                if (mainWindowHost())
                    mainWindowHost()->FilterOperations();
            });
        }
    } rebuild;
    // A printer that fails stops the run at once: every further operation would fail alike.
    ReportPrintRun run;
    for (const QString &key : keys) {
        operations.close();
        // ProgQuery is narrowed to one program and positioned on it, so PrintReportByName prints
        // that operation.
        operations.setSql(QStringLiteral("select * from programs where p_id=") + key);
        operations.open();
        operations.first();
        PrintReportByName(report);
    }
    run.finish();
}

void ReopenGridData(DBGrid *grid)
{
    Dataset *data = grid ? grid->dataset() : nullptr;
    if (!data)
        return;
    // Opening reads the result afresh: a refresh after it would only read it again.
    data->close();
    data->open();
    // The repaint shows the reloaded rows at once.
    grid->viewport()->update();
}

void ShowUpdateSummary()
{
    Propagation::UpdateRun &run = Propagation::currentRun();
    // The summary lines are added to the run's list even when no dialog exists.
    run.lines << Propagation::summaryLines(run);
    if (UpdateList) {
        UpdateList->TeMemo1->setPlainText(run.lines.join(QLatin1Char('\n')));
        UpdateList->exec();
    }
    // Only the counters are reset. The run's lines stay as they are.
    run.found = 0;
    run.changed = 0;
    run.unique = 0;
}
