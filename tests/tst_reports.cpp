/*
 * Drives the program's report commands end to end under QtTest. It covers the print, preview, edit
 * and library report windows, packages of reports, printing for several operations, the VAR
 * expression helpers and the command-line batch print. Each case gets a fresh TestProgram in init,
 * then writes .qr2 files and package rows into its home folder. It then calls start, or runs
 * startup itself, to build the workspace. Rendered documents are caught by a print sink into
 * printed_ instead of reaching a printer, and shown messages and launched programs are read back
 * from the fixture. Cases that need real output turn PDFs into text with pdftotext.
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "data/datamodule.h"
#include "data/verodantypes.h"
#include "grid/dbgrid.h"
#include "grid/gridoptions.h"
#include "library/librarywindow.h"
#include "library/updatelist.h"
#include "plan/itemtabs.h"
#include "reports/engine/datasource.h"
#include "reports/engine/designer/designerdocument.h"
#include "reports/engine/designer/reportdesigner.h"
#include "reports/engine/preview.h"
#include "reports/previewreport.h"
#include "reports/printreport.h"
#include "reports/reportform.h"
#include "reports/reportrun.h"
#include "settings/settingsform.h"
#include "shell/configfile.h"
#include "shell/mainwindowhost.h"

#include "reports/engine/output.h"
#include "tools/demodata.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"
#include "tests/uidriver.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace TW = TestWorkspace;

namespace {

// A report whose title band names it and prints the current operation.
QByteArray titleReport(const QString &title, const QByteArray &page = "<page paper=\"Letter\"/>")
{
    // The page element is spliced in as given, so a caller can pass another paper or orientation.
    // The title band holds a label with the title and an expression that joins "Op " with
    // ProgDataSource.P_OPERATION. After start sets P_OPERATION to P_ID * 10, a report printed with
    // the second operation current shows "Op 20". Tests find reports in the output by these two
    // texts.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report format=\"verodan-report\" version=\"1\">\n" + page
           + "\n<title height=\"12\"><label x=\"0\" y=\"0\" width=\"80\" height=\"6\" text=\"" + title.toUtf8()
           + "\"/><expression x=\"90\" y=\"0\" width=\"80\" height=\"6\" expr=\"'Op ' + ProgDataSource.P_OPERATION\"/>"
             "</title>\n</report>\n";
}

// The lines of a PDF file's text that begin with one of prefixes, in page order.
QStringList pdfLines(const QString &pdf, const QStringList &prefixes)
{
    // Runs pdftotext with "-" as the output so the text arrives on standard output and no file is
    // written.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // If pdftotext does not finish within a minute, the result is a one-item list naming that, so
    // the comparison that uses it fails with a readable value instead of an empty list.
    if (!text.waitForFinished(60000))
        return {QStringLiteral("pdftotext did not finish")};
    QStringList lines;
    // Lines are tested and stored trimmed, so indentation from the PDF layout does not matter.
    // Their order is the order of the text output, which is page order.
    for (const QString &line : QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n')))
        for (const QString &prefix : prefixes)
            if (line.trimmed().startsWith(prefix)) {
                lines << line.trimmed();
                // The break keeps a line that matches several prefixes from being added more than
                // once.
                break;
            }
    return lines;
}

// Selects rows first .. last of the operation grid as a user does, with a shift-click.
void selectOperations(DBGrid *grid, int first, int last)
{
    // Multi-select is switched on before any click so that the shift-click can select the whole
    // range first .. last. The print tests then expect one job per selected row.
    grid->setOptions(grid->options() | GridOption::MultiSelect);
    auto clickRow = [grid](int row, Qt::KeyboardModifiers mods = {}) {
        // The row is clicked at the centre of its first cell as the view draws it, so the row must
        // be in view for the click to land on it.
        const QRect r = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, r.center());
    };
    clickRow(first);
    clickRow(last, Qt::ShiftModifier);
}

// Flattens the texts of every page of every document, in print order. Tests filter the result by
// prefix, such as "Report " or "Op ", to ignore the other texts on a page.
QStringList allTexts(const QList<report::RenderedDocument> &docs)
{
    QStringList out;
    for (const auto &d : docs)
        for (const auto &p : d.pages)
            out += p.texts();
    return out;
}

} // namespace

// Each private slot is one test case, and a slot ending in _data supplies the rows for the slot of
// the same name. init and cleanup run around every row, so no row sees another's files, sink or
// flags.
class ReportsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void packages_data();
    void packages();
    void preselection_data();
    void preselection();
    void printEachSelectedOperation();
    void previewOnce();
    void needReportFilename();
    void emptyReportList();
    void reportFolderList_data();
    void reportFolderList();
    void varArgument_data();
    void varArgument();
    void varFunctions_data();
    void varFunctions();
    void pdfPrintCommand_data();
    void pdfPrintCommand();
    void libraryReportKey();
    void libraryReportButton_data();
    void libraryReportButton();
    void printErrorShown();
    void editReport_data();
    void editReport();
    void reportHelp_data();
    void reportHelp();
    void dataSourcesOffered();
    void demoReports_data();
    void demoReports();
    void stopRequestPrintsWhatWasLoaded();
    void batchPrint_data();
    void batchPrint();
    void batchPrintRouterOfEachOperation();
    void printerChosenAfterFailure();
    void onePrinterMessage_data();
    void onePrinterMessage();
    void printToPdfFile_data();
    void printToPdfFile();
    void typingReplacesPreselectedName_data();
    void typingReplacesPreselectedName();

private:
    void start(const QString &ini = {});
    void writeFile(const QString &name, const QByteArray &content);
    void addPackage(const QString &name, const QString &memo);
    // Chooses name in the window's list through its popup, then clicks the button.
    static void choose(QComboBox *combo, const QString &name);

    // Rebuilt in init for every row. Its home folder is where reports, databases and the ini file
    // are written, and it records shown prompts and launched programs.
    std::unique_ptr<TestProgram> program_;
    // One entry per print job the sink receives. A composite package prints as one entry, and
    // separate jobs or several operations print as several.
    QList<report::RenderedDocument> printed_;
    // The sink that was installed before init, put back in cleanup so later code prints as it did
    // before.
    ReportPrintSink before_;
    // init changes the process's current folder, so the old one is kept here and restored in
    // cleanup.
    QString oldCurrent_;
    // INSERT statements queued by addPackage. They only reach settings.mdb when start runs, so
    // every addPackage call must come before start.
    QStringList packagesSql_;
};

void ReportsTest::init()
{
    program_ = std::make_unique<TestProgram>();
    // A QVERIFY failing in init ends the row before any test code runs.
    QVERIFY(program_->isValid());
    printed_.clear();
    packagesSql_.clear();
    // Saved before setCurrent so cleanup can undo the change.
    oldCurrent_ = QDir::currentPath();
    // Report files are listed from the folder the program starts in.
    QDir::setCurrent(program_->home());
    // Each rendered document is moved into printed_ instead of being printed. setReportPrintSink
    // returns the sink it replaces, which cleanup reinstalls.
    before_ = setReportPrintSink([this](report::RenderedDocument &&doc) { printed_ << std::move(doc); });
}

void ReportsTest::cleanup()
{
    // A preview window outlives the command that opened it, as in previewOnce. Deleting every
    // ReportPreview keeps a later row's search for a preview from finding an old one.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<report::ReportPreview *>(w))
            delete w;
    // The old sink goes back before the program is reset, so nothing left running prints into a
    // member of this object.
    setReportPrintSink(before_);
    QDir::setCurrent(oldCurrent_);
    program_.reset();
    // StopRequest is a global flag. stopRequestPrintsWhatWasLoaded raises it, and clearing it here
    // lets later rows print whole packages.
    Flags::StopRequest = false;
}

void ReportsTest::writeFile(const QString &name, const QByteArray &content)
{
    // The name is relative to the home folder and may hold a subfolder, such as
    // "reports/there.qr2". Callers create such a folder first, since QFile does not create
    // folders. The file is closed when f goes out of scope.
    QFile f(program_->home() + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void ReportsTest::addPackage(const QString &name, const QString &memo)
{
    // Single quotes in the memo are doubled so the memo stays one SQL string literal; "it's" is
    // stored as "it''s". Line breaks stay in the literal as they are, which is how a memo lists
    // its lines.
    QString m = memo;
    packagesSql_ << QStringLiteral("INSERT INTO Reports(PACKAGE, REPORTS_MEMO) VALUES('%1', '%2');")
                        .arg(name, m.replace(QLatin1Char('\''), QStringLiteral("''")));
}

// Operations 1 .. 3 (operation texts "10", "20", "30"); a.qr2, b.qr2, shop.qr2 and
// r1 .. r20 in the program's folder.
void ReportsTest::start(const QString &ini)
{
    // Builds the databases in the home folder first. The operations and the report list all come
    // from what is written here.
    TW::create(program_->home(), TW::All);
    TW::addOperations(program_->home() + QStringLiteral("Verodan.mdb"), 3, 2);
    // Sets P_OPERATION to 10, 20 and 30, so an "Op" text tells which operation was current when a
    // report printed.
    TW::exec(program_->home() + QStringLiteral("Verodan.mdb"),
             QStringLiteral("UPDATE programs SET P_OPERATION = P_ID * 10;"));
    // The statements are joined with no separator because each already ends with ';'. An empty
    // queue runs nothing.
    if (!packagesSql_.isEmpty())
        TW::exec(program_->home() + QStringLiteral("settings.mdb"), packagesSql_.join(QString()));
    if (!ini.isEmpty())
        TW::writeIni(program_->home(), ini);
    // Startup runs last so it sees the report files, packages and ini written before. Report files
    // written after this call are not in the windows' lists.
    QVERIFY(runStartup());
}

// Fails with the missing name when the list lacks it. Otherwise it opens the popup, waits for it
// to show, makes the row current in the popup's view and presses Return there, as a user picking
// with the keyboard would. The last check confirms the combobox took the choice. Callers click the
// window's own buttons afterwards.
void ReportsTest::choose(QComboBox *combo, const QString &name)
{
    const int index = combo->findText(name);
    QVERIFY2(index >= 0, qPrintable(name));
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());
    view->setCurrentIndex(view->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(combo->currentText(), name);
}

void ReportsTest::packages_data()
{
    // memo is the Reports memo stored for the package "Pack", and name is what PrintReportByName
    // is given. composite sets PrintComposite, and jobs is the number of print jobs expected.
    // titles lists the "Report " texts in print order, landscape is the first page's orientation,
    // and messages holds substrings of the shown messages, in order.
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("composite");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QStringList>("messages");

    // The memo lists r1 .. r20, but only the first sixteen titles are expected. A package that
    // lists twenty files prints sixteen.
    QStringList twenty, sixteen;
    for (int i = 1; i <= 20; ++i) {
        twenty << QStringLiteral("r%1.qr2").arg(i);
        if (i <= 16)
            sixteen << QStringLiteral("Report r%1").arg(i);
    }
    const QStringList ab{QStringLiteral("Report a"), QStringLiteral("Report b")};
    // These rows show the LANDSCAPE line is matched without regard to case or surrounding blanks.
    // CRLF line ends, tabs, padded file names and blank lines are accepted in the memo.
    QTest::newRow("landscape, lower case") << "landscape\na.qr2\nb.qr2"
                                           << "Pack" << true << 1 << ab << true << QStringList();
    QTest::newRow("LANDSCAPE with blanks") << "  LANDSCAPE \r\na.qr2\r\nb.qr2"
                                           << "Pack" << true << 1 << ab << true << QStringList();
    QTest::newRow("blank and padded lines") << "\nLANDSCAPE\n a.qr2 \n\nb.qr2\t\n\n"
                                            << "Pack" << true << 1 << ab << true << QStringList();
    // The lower-case name "pack" still prints the package stored as "Pack", but without LANDSCAPE
    // the page is portrait.
    QTest::newRow("portrait") << "a.qr2\nb.qr2"
                              << "pack" << true << 1 << ab << false << QStringList();
    // Without composite printing each file is its own job, and the first job's page is expected
    // portrait even though the memo says LANDSCAPE.
    QTest::newRow("separate jobs") << "LANDSCAPE\na.qr2\nb.qr2"
                                   << "Pack" << false << 2 << ab << false << QStringList();
    QTest::newRow("20 lines use 16") << twenty.join(QLatin1Char('\n')) << "Pack" << true << 1 << sixteen << false
                                     << QStringList();
    // These rows print nothing and show "No files in package": a package name not in the table, an
    // empty memo, and a memo with only the LANDSCAPE line.
    QTest::newRow("unknown package") << "a.qr2"
                                     << "Nothing" << true << 0 << QStringList() << false
                                     << QStringList{QStringLiteral("No files in package")};
    QTest::newRow("empty memo") << ""
                                << "Pack" << true << 0 << QStringList() << false
                                << QStringList{QStringLiteral("No files in package")};
    QTest::newRow("LANDSCAPE alone") << "LANDSCAPE"
                                     << "Pack" << true << 0 << QStringList() << false
                                     << QStringList{QStringLiteral("No files in package")};
    // A name without a dot is looked up as a package, so "SHOPQR2" does not find the file
    // shop.qr2.
    QTest::newRow("no dot: a package") << "a.qr2"
                                       << "SHOPQR2" << true << 0 << QStringList() << false
                                       << QStringList{QStringLiteral("No files in package")};
    // A name with a dot is printed as a report file even though no package has that name.
    QTest::newRow("typed file name") << "a.qr2"
                                     << "shop.qr2" << true << 1 << QStringList{QStringLiteral("Report shop")} << false
                                     << QStringList();
    // A file that does not load is named and left out; nothing prints in its place.
    QTest::newRow("bad line left out") << "a.qr2\nmissing.qr2\nb.qr2"
                                       << "Pack" << true << 1 << ab << false
                                       << QStringList{QStringLiteral("missing.qr2")};
    // Same as the row above with separate jobs: two jobs, a and b, and one message naming the
    // missing file.
    QTest::newRow("bad line, separate jobs")
        << "a.qr2\nmissing.qr2\nb.qr2"
        << "Pack" << false << 2 << ab << false << QStringList{QStringLiteral("missing.qr2")};
}

void ReportsTest::packages()
{
    QFETCH(QString, memo);
    QFETCH(QString, name);
    QFETCH(bool, composite);
    QFETCH(int, jobs);
    QFETCH(QStringList, titles);
    QFETCH(bool, landscape);
    QFETCH(QStringList, messages);

    // Writes a.qr2, b.qr2, shop.qr2 and r1 .. r20, each titled after its name, before start so
    // they are in the report list.
    for (const char *n : {"a", "b", "shop"})
        writeFile(QStringLiteral("%1.qr2").arg(QLatin1String(n)),
                  titleReport(QStringLiteral("Report %1").arg(QLatin1String(n))));
    for (int i = 1; i <= 20; ++i)
        writeFile(QStringLiteral("r%1.qr2").arg(i), titleReport(QStringLiteral("Report r%1").arg(i)));
    addPackage(QStringLiteral("Pack"), memo);
    start();
    // Set after start, on the host that startup creates.
    mainWindowHost()->PrintComposite = composite;

    PrintReportByName(name);
    // The printing flag must be down when the call returns, also in rows that print nothing or
    // show a message.
    QVERIFY(!Flags::PrintingReport);
    QCOMPARE(printed_.size(), jobs);
    QStringList found;
    // Only the title texts are kept, so the "Op" expression of each report does not count towards
    // titles.
    for (const QString &t : allTexts(printed_))
        if (t.startsWith(QLatin1String("Report ")))
            found << t;
    QCOMPARE(found, titles);
    // The orientation is read from the first page of the first job, and only when a job exists.
    if (jobs)
        QCOMPARE(printed_.first().pages.first().landscape, landscape);
    const QStringList shown = program_->prompts.texts();
    // Counts must match, so no extra message is shown. Each message must contain its expected
    // substring at the same position.
    QCOMPARE(shown.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(shown[i].contains(messages[i]), qPrintable(shown[i]));
    // A composite print gives its reports the data a preview has: the current operation.
    if (jobs)
        QVERIFY(allTexts(printed_).contains(QStringLiteral("Op 10")));
}

void ReportsTest::preselection_data()
{
    // window picks the print window, the preview window, or the preview window asked as the router
    // does. pReport is stored in p_report of the current operation. routerReport goes into the
    // settings field, with %HOME% standing for the home folder. selected is the combobox text
    // expected when the window opens, empty when nothing is selected.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("pReport");
    QTest::addColumn<QString>("routerReport");
    QTest::addColumn<QString>("selected");

    QTest::newRow("print: package") << "print"
                                    << "Pack"
                                    << ""
                                    << "Pack";
    QTest::newRow("print: file") << "print"
                                 << "b.qr2"
                                 << ""
                                 << "b.qr2";
    QTest::newRow("print: not listed") << "print"
                                       << "other"
                                       << ""
                                       << "";
    QTest::newRow("preview: package") << "preview"
                                      << "Pack"
                                      << ""
                                      << "Pack";
    QTest::newRow("preview: not listed") << "preview"
                                         << "other"
                                         << ""
                                         << "";
    // In the router case the window preselects the settings field's report, not the operation's
    // package.
    QTest::newRow("preview router") << "router"
                                    << "Pack"
                                    << "a.qr2"
                                    << "a.qr2";
    // As the settings window's file chooser puts it into the field.
    QTest::newRow("preview router: its full file name") << "router"
                                                        << "Pack"
                                                        << "%HOME%b.qr2"
                                                        << "b.qr2";
    // A full name in a subfolder of the home folder matches no listed file, so nothing is
    // preselected.
    QTest::newRow("preview router: a file of another folder") << "router"
                                                              << "Pack"
                                                              << "%HOME%sub/b.qr2"
                                                              << "";
}

void ReportsTest::preselection()
{
    QFETCH(QString, window);
    QFETCH(QString, pReport);
    QFETCH(QString, routerReport);
    QFETCH(QString, selected);

    // Both A.qr2 and a.qr2 are written so the list holds names that differ only in case. On a
    // case-sensitive file system that makes three files.
    writeFile(QStringLiteral("b.qr2"), titleReport(QStringLiteral("Report b")));
    writeFile(QStringLiteral("A.qr2"), titleReport(QStringLiteral("Report a")));
    writeFile(QStringLiteral("a.qr2"), titleReport(QStringLiteral("Report a")));
    addPackage(QStringLiteral("Pack"), QStringLiteral("a.qr2"));
    addPackage(QStringLiteral("Other Pack"), QStringLiteral("b.qr2"));
    start();
    // Packages in table order, then files by name without regard to case.
    QCOMPARE(PrintReport->TeComboBox1->count(), 5);
    QCOMPARE(PrintReport->TeComboBox1->itemText(0), QStringLiteral("Pack"));
    QCOMPARE(PrintReport->TeComboBox1->itemText(1), QStringLiteral("Other Pack"));
    QCOMPARE(PrintReport->TeComboBox1->itemText(4), QStringLiteral("b.qr2"));

    // edit, setValue and post store the report name on the current operation, which the window
    // reads when it opens.
    DataModule1->ProgQuery.edit();
    DataModule1->ProgQuery.setValue(QStringLiteral("p_report"), pReport);
    DataModule1->ProgQuery.post();
    Settings->TeEdit4->setText(QString(routerReport).replace(QStringLiteral("%HOME%"), program_->home()));

    QString shown;
    auto check = [&](QDialog *dialog, QComboBox *combo, QPushButton *cancel) {
        // With no current item the result stays empty even if the editable field holds text, so
        // "not listed" rows check that nothing was selected.
        shown = combo->currentIndex() >= 0 ? combo->currentText() : QString();
        // Cancel closes the window, and the check below confirms that closing it printed nothing.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    };
    if (window == QLatin1String("print")) {
        // The handler is registered before the click because the window is modal: the click
        // returns only after the handler has closed it.
        whenModalShows<TPrintReport>([&](TPrintReport *w) { check(w, w->TeComboBox1, w->TeButton2); });
        click("TeThemeSpeedButton7");
    } else if (window == QLatin1String("preview")) {
        whenModalShows<TPreviewReport>([&](TPreviewReport *w) { check(w, w->TeComboBox1, w->TeButton2); });
        click("TeThemeSpeedButton8");
    } else {
        // How the router window asks.
        whenModalShows<TPreviewReport>([&](TPreviewReport *w) { check(w, w->TeComboBox1, w->TeButton2); });
        // The window is opened directly with the title the router command gives it.
        PreviewReport->setWindowTitle(QStringLiteral("Preview Router"));
        PreviewReport->exec();
    }
    QCOMPARE(shown, selected);
    QVERIFY(printed_.isEmpty());
}

// With three operations selected, Print prints the chosen report three times, once
// with each of them current.
void ReportsTest::printEachSelectedOperation()
{
    // A report that prints its operation's number, written before start so the print window lists
    // it.
    writeFile(QStringLiteral("sheet.qr2"), titleReport(QStringLiteral("Sheet")));
    start();
    DBGrid *grid = mainChild<DBGrid>("Grid1");
    grid->setOptions(grid->options() | GridOption::MultiSelect);
    auto clickRow = [grid](int row, Qt::KeyboardModifiers mods = {}) {
        const QRect r = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, r.center());
    };
    // Clicking the first row, then shift-clicking the third, selects the first three operations.
    clickRow(0);
    clickRow(2, Qt::ShiftModifier);
    // Guards the selection before printing, so a wrong count points at selection and not at
    // printing.
    QCOMPARE(grid->selectedPositions().size(), 3);

    whenModalShows<TPrintReport>([this](TPrintReport *w) {
        choose(w->TeComboBox1, QStringLiteral("sheet.qr2"));
        QTest::mouseClick(w->TeButton1, Qt::LeftButton);
    });
    click("TeThemeSpeedButton7");
    // One job per selected operation.
    QCOMPARE(printed_.size(), 3);
    QStringList ops;
    for (const QString &t : allTexts(printed_))
        if (t.startsWith(QLatin1String("Op ")))
            ops << t;
    // Jobs come out in grid order, each printed with its own operation current.
    QCOMPARE(ops, (QStringList{QStringLiteral("Op 10"), QStringLiteral("Op 20"), QStringLiteral("Op 30")}));
    QVERIFY(!Flags::PrintingReport);
    QVERIFY(!Flags::ReportNameMissing);
}

// Preview shows the chosen report once, for the current operation, without blocking.
void ReportsTest::previewOnce()
{
    writeFile(QStringLiteral("sheet.qr2"), titleReport(QStringLiteral("Sheet")));
    // The package lists the same file twice under LANDSCAPE, so one preview holds two landscape
    // pages.
    addPackage(QStringLiteral("Both"), QStringLiteral("LANDSCAPE\nsheet.qr2\nsheet.qr2"));
    start();
    // Positions count from 0, so this makes the second operation current, whose P_OPERATION is 20.
    DataModule1->ProgQuery.moveTo(1);
    whenModalShows<TPreviewReport>([this](TPreviewReport *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Preview Report"));
        // The ampersand marking the keyboard shortcut is removed before comparing the caption.
        QCOMPARE(w->TeButton1->text().remove(QLatin1Char('&')), QStringLiteral("Preview"));
        choose(w->TeComboBox1, QStringLiteral("Both"));
        QTest::mouseClick(w->TeButton1, Qt::LeftButton);
    });
    click("TeThemeSpeedButton8");
    report::ReportPreview *preview = nullptr;
    // The preview is a top-level window left open after the command returns. cleanup deletes it
    // afterwards.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<report::ReportPreview *>(w))
            preview = p;
    QVERIFY(preview);
    // Both files of the package land in the one preview document as its two pages.
    QCOMPARE(preview->document().pageCount(), 2);
    QVERIFY(preview->document().pages[0].landscape);
    QVERIFY(preview->document().pages[0].texts().contains(QStringLiteral("Op 20")));
    QVERIFY(!preview->thumbnailsEnabled());
    QVERIFY(!preview->searchEnabled());
    // Previewing does not go through the print sink.
    QVERIFY(printed_.isEmpty());
}

void ReportsTest::needReportFilename()
{
    writeFile(QStringLiteral("sheet.qr2"), titleReport(QStringLiteral("Sheet")));
    start();
    whenModalShows<TPrintReport>([](TPrintReport *w) {
        // Clearing the editable field leaves no name to print, which gives the single "Need Report
        // Filename" message.
        w->TeComboBox1->lineEdit()->clear();
        QTest::mouseClick(w->TeButton1, Qt::LeftButton);
    });
    click("TeThemeSpeedButton7");
    QCOMPARE(program_->prompts.texts(), QStringList{QStringLiteral("Need Report Filename")});
    QVERIFY(printed_.isEmpty());
    // The missing-name flag must be down again when the command ends.
    QVERIFY(!Flags::ReportNameMissing);
}

// No packages and no report files: the commands say so instead of taking the report
// folder for a report name.
void ReportsTest::emptyReportList()
{
    // The ini points the report list at a folder with no report files, and no packages are added.
    start(QStringLiteral("[Tarnel]\nReportPath=reports/\n"));
    QVERIFY(PrintReport->isListEmpty());
    click("TeThemeSpeedButton7");
    click("TeThemeSpeedButton8");
    const QStringList shown = program_->prompts.texts();
    // One message for each of the two commands, and neither opens a window or a preview.
    QCOMPARE(shown.size(), 2);
    for (const QString &s : shown)
        QVERIFY2(s.startsWith(QLatin1String("No reports were found in the folder")), qPrintable(s));
    QVERIFY(printed_.isEmpty());
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<report::ReportPreview *>(w));
}

void ReportsTest::reportFolderList_data()
{
    // reportPath is written as ReportPath in the ini, with $home standing for the absolute home
    // path. folder is the folder the list and the print should use, empty meaning the current
    // folder.
    QTest::addColumn<QString>("reportPath");
    QTest::addColumn<QString>("folder");

    QTest::newRow("no report folder: the current folder") << ""
                                                          << "";
    QTest::newRow("report folder") << "reports/"
                                   << "reports/";
    // A ReportPath without its trailing separator still names the reports folder.
    QTest::newRow("folder without its separator") << "reports"
                                                  << "reports/";
    QTest::newRow("absolute folder") << "$home/reports/"
                                     << "reports/";
}

// The print window lists the report files of the folder it prints from: the one listed
// is the one that prints.
void ReportsTest::reportFolderList()
{
    QFETCH(QString, reportPath);
    QFETCH(QString, folder);
    // The reports folder is created before files are written into it.
    QVERIFY(QDir(program_->home()).mkpath(QStringLiteral("reports")));
    // One report lies in the current folder and one in the report folder. Their titles tell which
    // file printed.
    writeFile(QStringLiteral("here.qr2"), titleReport(QStringLiteral("Current folder")));
    writeFile(QStringLiteral("reports/there.qr2"), titleReport(QStringLiteral("Report folder")));
    reportPath.replace(QLatin1String("$home"), program_->home());
    start(QStringLiteral("[Tarnel]\nReportPath=%1\n").arg(reportPath));
    const QString file = folder.isEmpty() ? QStringLiteral("here.qr2") : QStringLiteral("there.qr2");
    // Only one file is listed, so the window lists the folder it prints from and does not mix the
    // two.
    QCOMPARE(PrintReport->TeComboBox1->count(), 1);
    whenModalShows<TPrintReport>([&](TPrintReport *w) {
        choose(w->TeComboBox1, file);
        QTest::mouseClick(w->TeButton1, Qt::LeftButton);
    });
    click("TeThemeSpeedButton7");
    QCOMPARE(program_->prompts.texts(), QStringList());
    QCOMPARE(printed_.size(), 1);
    // The printed title proves the listed file, not a same-named file elsewhere, was printed.
    QVERIFY(allTexts(printed_).contains(folder.isEmpty() ? QStringLiteral("Current folder")
                                                         : QStringLiteral("Report folder")));
}

void ReportsTest::varArgument_data()
{
    // text is a comma list, n picks a field counting from 1, and expected is the field with its
    // blanks kept, or empty when there is no such field.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first, no comma") << "PICFILE" << 1 << "PICFILE";
    QTest::newRow("first") << "TOTAL,T,F" << 1 << "TOTAL";
    QTest::newRow("second, no comma") << "PICFILE" << 2 << "";
    QTest::newRow("middle") << "TOTAL,T,F,C" << 3 << "F";
    QTest::newRow("last") << "TOTAL,T,F,C" << 4 << "C";
    QTest::newRow("past the end") << "TOTAL,T" << 3 << "";
    QTest::newRow("blanks kept") << "A, b ,C" << 2 << " b ";
    QTest::newRow("n over 100") << "A,B" << 101 << "";
    // "A" plus 99 commas makes 100 fields, all but the first empty, so field 2 is empty.
    QTest::newRow("99 commas") << "A" + QString(99, QLatin1Char(',')) << 2 << "";
    // "A,B" plus 97 commas holds 99 commas in all, and field 2 is still "B".
    QTest::newRow("98 commas") << "A,B" + QString(97, QLatin1Char(',')) << 2 << "B";
}

void ReportsTest::varArgument()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(VarArgument(n, text), expected);
}

void ReportsTest::varFunctions_data()
{
    // text is the VAR command and printing the state of the printing flag during the call. value
    // is the returned string, messages are the exact texts shown, and launched says whether a
    // print command was started.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("printing");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("launched");

    const QStringList none;
    // Sums T_NUM_REQ over Tools rows where S_ID is 12. The rows inserted in varFunctions give 1 +
    // 2 + 4 = 7.
    QTest::newRow("TOTAL") << "TOTAL,TOOLS,T_NUM_REQ,S_ID=12" << false << "7" << none << false;
    QTest::newRow("total, lower case with blanks")
        << " total , tools , t_num_req , s_id = 12 " << false << "7" << none << false;
    // A condition that matches no rows gives "0", not "FALSE".
    QTest::newRow("TOTAL, no rows") << "TOTAL,TOOLS,T_NUM_REQ,S_ID=99" << false << "0" << none << false;
    // The condition reaches the database in capitals.
    QTest::newRow("TOTAL, literal upper-cased")
        << "TOTAL,TOOLS,T_NUM_REQ,T_CODE='abc'" << false << "5" << none << false;
    // TOTAL needs both a field and a condition. The double blank in each message is the expected
    // text exactly.
    QTest::newRow("TOTAL without condition") << "TOTAL,TOOLS,T_NUM_REQ" << false << "FALSE"
                                             << QStringList{QStringLiteral("WHERE  not found in VAR command")} << false;
    QTest::newRow("TOTAL without field") << "TOTAL,TOOLS" << false << "FALSE"
                                         << QStringList{QStringLiteral("Fieldname  not found in VAR command")} << false;
    QTest::newRow("PICFILE") << "PICFILE" << false << "TRUE" << none << false;
    QTest::newRow("picfile with more") << "picfile,anything" << false << "TRUE" << none << false;
    QTest::newRow("other") << "SOMETHING,A" << true << "FALSE" << none << false;
    QTest::newRow("empty") << "" << true << "FALSE" << none << false;
    // PDF returns FALSE and launches nothing unless a report is printing.
    QTest::newRow("PDF during preview") << "PDF,OPERATIONS,P_PART_NUMBER" << false << "FALSE" << none << false;
    // The part number holds the path of a file that exists, so its print command is launched with
    // that path.
    QTest::newRow("PDF printing") << "PDF,OPERATIONS,P_PART_NUMBER" << true << "TRUE" << none << true;
    // The table name is trimmed and matched against TabName5, given as TOOLS in the ini, so the
    // tool table's T_DESCRIPTION path is used.
    QTest::newRow("PDF, tab name in capitals") << "pdf, tools ,t_description" << true << "TRUE" << none << true;
    QTest::newRow("PDF, unknown table") << "PDF, NOSUCH ,X" << true << "FALSE"
                                        << QStringList{QStringLiteral("Table  NOSUCH  not found in VAR command")}
                                        << false;
    // TabName6 is "Fixtures", not in capitals, so FIXTURES is not found.
    QTest::newRow("PDF, tab name not in capitals")
        << "PDF,FIXTURES,T_DESCRIPTION" << true << "FALSE"
        << QStringList{QStringLiteral("Table FIXTURES not found in VAR command")} << false;
    QTest::newRow("PDF, no field") << "PDF,OPERATIONS, " << true << "FALSE"
                                   << QStringList{QStringLiteral("Fieldname   not found in VAR command")} << false;
    // An empty field gives FALSE with no message.
    QTest::newRow("PDF, empty path") << "PDF,OPERATIONS,P_OPERATION" << true << "FALSE" << none << false;
    // A path to a file that does not exist is named in the message.
    QTest::newRow("PDF, missing file") << "PDF,OPERATIONS,T_MACHINE" << true << "FALSE"
                                       << QStringList{QStringLiteral(
                                              "PDF file /nowhere/x.pdf not found in VAR command")}
                                       << false;
}

void ReportsTest::varFunctions()
{
    QFETCH(QString, text);
    QFETCH(bool, printing);
    QFETCH(QString, value);
    QFETCH(QStringList, messages);
    QFETCH(bool, launched);

    // The ini names tabs 5 and 6, which the PDF rows match their table names against.
    start(QStringLiteral("[Tarnel]\nTabName5=TOOLS\nTabName6=Fixtures\n"));
    const QString pdf = program_->home() + QStringLiteral("drawing.pdf");
    // A minimal file so the path exists. The test only checks that it is handed on, not its
    // content.
    writeFile(QStringLiteral("drawing.pdf"), "%PDF-1.4\n");
    // T_CODE is added for the row with a quoted literal in its condition.
    DataModule1->ADOConnection1.execute(QStringLiteral("ALTER TABLE Tools ADD COLUMN T_CODE TEXT"));
    DataModule1->ADOConnection1.execute(QStringLiteral(
        "INSERT INTO Tools(S_ID, S_NUMBER, T_NUM_REQ, T_CODE) VALUES (12, 1, 1, 'x'), (12, 2, 2, 'x'), (12, 3, 4, 'x'),"
        "(13, 1, 5, 'ABC'), (13, 2, 6, 'abc')"));
    DataModule1->ProgQuery.first();
    DataModule1->ProgQuery.edit();
    // On the first operation the part number holds an existing PDF, P_OPERATION is empty and
    // T_MACHINE names a missing file. Each PDF row reads one of these.
    DataModule1->ProgQuery.setValue(QStringLiteral("P_PART_NUMBER"), pdf);
    DataModule1->ProgQuery.setValue(QStringLiteral("P_OPERATION"), QString());
    DataModule1->ProgQuery.setValue(QStringLiteral("T_MACHINE"), QStringLiteral("/nowhere/x.pdf"));
    DataModule1->ProgQuery.post();
    DataModule1->ToolTable.edit();
    DataModule1->ToolTable.setValue(QStringLiteral("T_DESCRIPTION"), pdf);
    DataModule1->ToolTable.post();

    // The flag is reset right after the call, before any compare can return early, so later rows
    // start with it down.
    Flags::PrintingReport = printing;
    const QString result = QRExprHandler1CalcVar(text);
    Flags::PrintingReport = false;
    QCOMPARE(result, value);
    QCOMPARE(program_->prompts.texts(), messages);
    // At most one program is launched. When one is, it is lp with the file path as its only
    // argument.
    QCOMPARE(program_->launched.size(), launched ? 1 : 0);
    if (launched) {
        QCOMPARE(program_->launched[0].program, QStringLiteral("lp"));
        QCOMPARE(program_->launched[0].arguments, QStringList{pdf});
    }
}

void ReportsTest::pdfPrintCommand_data()
{
    // setting is the PdfPrintCommand value, program the expected executable, and arguments those
    // expected before the file path.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("unset: lp") << ""
                               << "lp" << QStringList();
    // A setting of only blanks counts as unset and falls back to lp.
    QTest::newRow("blank: lp") << "   "
                               << "lp" << QStringList();
    // The quoted printer name stays one argument with its blank, and the quotes are removed.
    QTest::newRow("with options") << "lpr -P \"shop floor\" -# 2"
                                  << "lpr" << QStringList{"-P", "shop floor", "-#", "2"};
}

// PDF hands the file to the configured command as its last argument, never through a
// shell, so a path with blanks or quotes stays one argument.
void ReportsTest::pdfPrintCommand()
{
    QFETCH(QString, setting);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    start(QStringLiteral("[Tarnel]\nPdfPrintCommand=%1\n").arg(setting));
    // The file name holds a blank and a quote, the characters a shell command line would split or
    // cut at.
    const QString pdf = program_->home() + QStringLiteral("it's a drawing.pdf");
    writeFile(QStringLiteral("it's a drawing.pdf"), "%PDF-1.4\n");
    DataModule1->ProgQuery.edit();
    DataModule1->ProgQuery.setValue(QStringLiteral("P_PART_NUMBER"), pdf);
    DataModule1->ProgQuery.post();
    Flags::PrintingReport = true;
    const QString result = QRExprHandler1CalcVar(QStringLiteral("PDF,OPERATIONS,P_PART_NUMBER"));
    Flags::PrintingReport = false;
    QCOMPARE(result, QStringLiteral("TRUE"));
    QCOMPARE(program_->launched.size(), 1);
    QCOMPARE(program_->launched[0].kind, ShellRequest::Kind::StartProgram);
    QCOMPARE(program_->launched[0].program, program);
    // The file path follows the configured arguments as the single last argument.
    QCOMPARE(program_->launched[0].arguments, arguments << pdf);
}

// The library report window offers what carries the active tab's caption followed by
// "Library", without a blank, in any case.
void ReportsTest::libraryReportKey()
{
    writeFile(QStringLiteral("ToolsLibrary List.qr2"), titleReport(QStringLiteral("Tool library")));
    writeFile(QStringLiteral("other.qr2"), titleReport(QStringLiteral("Other")));
    // "toolslibrary pack" matches "Tools" + "Library" without regard to case. "Fixtures Library
    // Sheet" has a blank after the caption and is not offered, while "FixturesLibrarySheet" is.
    addPackage(QStringLiteral("toolslibrary pack"), QStringLiteral("ToolsLibrary List.qr2"));
    addPackage(QStringLiteral("Fixtures Library Sheet"), QStringLiteral("other.qr2"));
    addPackage(QStringLiteral("FixturesLibrarySheet"), QStringLiteral("other.qr2"));
    start(QStringLiteral("[Tarnel]\nTabName5=Tools\nTabName6=Fixtures\n"));
    auto *tabs = mainChild<QTabWidget>("MainPageControl");

    QStringList offered;
    auto list = [&](TReportForm *w) {
        offered.clear();
        for (int i = 0; i < w->TeSComboBox1->count(); ++i)
            offered << w->TeSComboBox1->itemText(i);
    };
    // Tab indexes count from 0, so index 4 is the tab named by TabName5.
    tabs->setCurrentIndex(4);
    QCOMPARE(ActiveTabCaption(), QStringLiteral("Tools"));
    whenModalShows<TReportForm>([&](TReportForm *w) {
        list(w);
        // Packages come before files, and the first match is preselected. TeButton2 prints it,
        // giving the single job checked after.
        QCOMPARE(w->TeSComboBox1->currentText(), QStringLiteral("toolslibrary pack"));
        QTest::mouseClick(w->TeButton2, Qt::LeftButton);
    });
    ShowLibraryReports();
    QCOMPARE(offered, (QStringList{QStringLiteral("toolslibrary pack"), QStringLiteral("ToolsLibrary List.qr2")}));
    QCOMPARE(printed_.size(), 1);
    QVERIFY(allTexts(printed_).contains(QStringLiteral("Tool library")));

    tabs->setCurrentIndex(5);
    whenModalShows<TReportForm>([&](TReportForm *w) {
        list(w);
        // Leaves by the other button. Only the list is checked on this tab.
        QTest::mouseClick(w->TeButton3, Qt::LeftButton);
    });
    ShowLibraryReports();
    QCOMPARE(offered, QStringList{QStringLiteral("FixturesLibrarySheet")});

    // Nothing matches: Print reports an empty package name.
    tabs->setCurrentIndex(0);
    whenModalShows<TReportForm>([&](TReportForm *w) {
        list(w);
        QTest::mouseClick(w->TeButton2, Qt::LeftButton);
    });
    ShowLibraryReports();
    QVERIFY(offered.isEmpty());
    QCOMPARE(program_->prompts.texts(), QStringList{QStringLiteral("No files in package")});
}

void ReportsTest::libraryReportButton_data()
{
    // tab is the main tab clicked before opening the library, and tabAfterOpening is the tab
    // clicked after it opened, -1 for none. offered is the list expected in the report window, and
    // printed is the title expected in the output, empty when nothing prints.
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("tabAfterOpening");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("printed");

    QTest::newRow("tool library") << 4 << -1 << QStringList{QStringLiteral("ToolsLibraryList.qr2")} << "Tool Library";
    // The key is the main window's tab when the window opens, not the library's.
    QTest::newRow("fixtures tab active") << 4 << 5 << QStringList() << "";
}

// The Report button of a library window opens the library report window, whose Print
// prints what the library window lists.
void ReportsTest::libraryReportButton()
{
    QFETCH(int, tab);
    QFETCH(int, tabAfterOpening);
    QFETCH(QStringList, offered);
    QFETCH(QString, printed);

    // The demo workspace brings its own library report and data, so startup runs here and not
    // through start.
    verodan::dbtool::createDemoWorkspace(program_->home(), true);
    QVERIFY(runStartup());
    QTabBar *tabs = mainChild<QTabWidget>("MainPageControl")->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    click("LibraryButton");
    TLibraryWindow *library = nullptr;
    // Waits until the library window is the active window, and checks that the tools tab opened
    // the tool library.
    QTRY_VERIFY((library = qobject_cast<TLibraryWindow *>(QApplication::activeWindow())));
    QCOMPARE(library, ToolLibrary);
    if (tabAfterOpening >= 0)
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tabAfterOpening).center());

    QStringList shown;
    bool opened = false;
    whenModalShows<TReportForm>([&](TReportForm *w) {
        opened = true;
        for (int i = 0; i < w->TeSComboBox1->count(); ++i)
            shown << w->TeSComboBox1->itemText(i);
        if (!offered.isEmpty())
            choose(w->TeSComboBox1, offered.first());
        QTest::mouseClick(w->TeButton2, Qt::LeftButton);
    });
    // The library's Report button opens the report window modally. The handler above picks the
    // first expected entry, if any, and prints.
    UiDriver::clickButton(library->TeSpeedButton2);
    QVERIFY(opened);
    QCOMPARE(shown, offered);
    // With nothing offered, Print shows the empty-package message and prints nothing.
    if (printed.isEmpty()) {
        QVERIFY(printed_.isEmpty());
        QCOMPARE(program_->prompts.texts(), QStringList{QStringLiteral("No files in package")});
        return;
    }
    QCOMPARE(program_->prompts.texts(), QStringList());
    QCOMPARE(printed_.size(), 1);
    const QStringList texts = allTexts(printed_);
    QVERIFY(texts.contains(printed));
    // The demo report prints the number of tools the tool query holds.
    QVERIFY(texts.contains(QStringLiteral("Library tools: %1").arg(DataModule1->ToolQuery.recordCount())));
}

// An error while the library report window prints reaches the general error handler;
// the command ends there and the program goes on.
void ReportsTest::printErrorShown()
{
    writeFile(QStringLiteral("ToolsLibrary List.qr2"), titleReport(QStringLiteral("Tool library")));
    start(QStringLiteral("[Tarnel]\nTabName5=Tools\n"));
    mainChild<QTabWidget>("MainPageControl")->setCurrentIndex(4);
    // The sink throws as a failing printer would, and its text must reach the one shown message.
    setReportPrintSink([](report::RenderedDocument &&) { throw std::runtime_error("The printer is out of paper"); });
    whenModalShows<TReportForm>([](TReportForm *w) { QTest::mouseClick(w->TeButton2, Qt::LeftButton); });
    ShowLibraryReports();
    // The report window is closed and the printing flag is down, so the program is ready for the
    // next command.
    QVERIFY(!ReportForm->isVisible());
    QVERIFY(!Flags::PrintingReport);
    QCOMPARE(program_->prompts.texts().size(), 1);
    QVERIFY2(program_->prompts.texts().first().contains(QLatin1String("The printer is out of paper")),
             qPrintable(program_->prompts.texts().first()));
}

void ReportsTest::editReport_data()
{
    QTest::addColumn<bool>("withReports");
    QTest::addColumn<bool>("ownFolder"); // ReportPath names a folder of its own (absolute)
    QTest::addColumn<QString>("sheet");  // where the report file lies; the list shows the current folder
    QTest::addColumn<QString>("file");
    // The file of the report folder, the one Print prints.
    QTest::newRow("chosen file") << true << false << "reports/sheet.qr2"
                                 << "reports/sheet.qr2";
    // An empty list starts a new report in the report folder.
    QTest::newRow("empty list") << false << false << QString() << "reports/New Report.QR2";
    // An installed copy: the options apart, the reports in the workspace.
    QTest::newRow("empty list, report folder of its own") << false << true << QString() << "reports/New Report.QR2";
    QTest::newRow("chosen file, report folder of its own") << true << true << "reports/sheet.qr2"
                                                           << "reports/sheet.qr2";
}

void ReportsTest::editReport()
{
    QFETCH(bool, withReports);
    QFETCH(bool, ownFolder);
    QFETCH(QString, sheet);
    QFETCH(QString, file);
    // The report folder exists in every row, whether or not a report is written into it.
    QVERIFY(QDir(program_->home()).mkpath(QStringLiteral("reports")));
    if (withReports)
        writeFile(sheet, titleReport(QStringLiteral("Sheet")));
    // ReportPath is either relative, "reports/", or the absolute path of the same folder.
    start(QStringLiteral("[Tarnel]\nReportPath=%1reports/\n").arg(ownFolder ? program_->home() : QString()));
    // The chooser only shows when the list holds reports. With an empty list the designer opens
    // directly on a new file.
    if (withReports)
        whenModalShows<TPreviewReport>([this](TPreviewReport *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Edit Report"));
            QCOMPARE(w->TeButton1->text().remove(QLatin1Char('&')), QStringLiteral("Edit"));
            choose(w->TeComboBox1, QStringLiteral("sheet.qr2"));
            QTest::mouseClick(w->TeButton1, Qt::LeftButton);
        });
    QString opened;
    // The designer is closed as soon as its file name is recorded, so the action returns.
    whenModalShows<report::designer::ReportDesigner>([&](report::designer::ReportDesigner *d) {
        opened = d->document()->fileName();
        d->reject();
    });
    mainChild<QAction>("CustomItem9")->trigger();
    // Absolute paths are compared so a relative and an absolute name for the same file match.
    QCOMPARE(QFileInfo(opened).absoluteFilePath(), QFileInfo(program_->home() + file).absoluteFilePath());
    // The empty-list rows show exactly one message; a chosen file shows none.
    QCOMPARE(program_->prompts.texts().size(), withReports ? 0 : 1);
}

void ReportsTest::reportHelp_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("page");
    QTest::newRow("Report Help") << "CustomItem18"
                                 << "reportdesigner.html";
    QTest::newRow("Tarnel Help: the user guide") << "CustomItem17"
                                                 << "user-guide.html";
}

void ReportsTest::reportHelp()
{
    QFETCH(QString, action);
    QFETCH(QString, page);
    start();
    // The action name from the row is converted to Latin-1 for the child lookup.
    mainChild<QAction>(action.toLatin1().constData())->trigger();
    QCOMPARE(program_->prompts.texts(), QStringList());
    QCOMPARE(program_->launched.size(), 1);
    // Help is opened as a document through its URL, not started as a program.
    QCOMPARE(program_->launched[0].kind, ShellRequest::Kind::OpenDocument);
    const QString file = program_->launched[0].url.toLocalFile();
    QCOMPARE(QFileInfo(file).fileName(), page);
    // The page must exist on disk as well as carry the expected file name.
    QVERIFY(QFileInfo::exists(file));
}

void ReportsTest::dataSourcesOffered()
{
    start();
    QStringList names;
    // Only the source names are kept from each name and field-list pair.
    for (const auto &[name, fields] : reportSourceFields())
        names << name;
    QVERIFY(names.contains(QStringLiteral("ProgDataSource")));
    QVERIFY(names.contains(QStringLiteral("ReportMachineDataSource")));
    QVERIFY(names.contains(QStringLiteral("ToolQueryDataSource")));
    QVERIFY(!names.contains(QStringLiteral("__MachineDataSource")));
    // Every data source of the data module is offered except one, the __MachineDataSource checked
    // above.
    QCOMPARE(names.size(), int(DataModule1->dataSources().size()) - 1);
    const report::ReportEnvironment env = reportEnvironment();
    // The environment's first source is ProgDataSource, which follows the operation query's
    // cursor.
    report::ReportDataSource *prog = env.sources.first();
    QCOMPARE(prog->name(), QStringLiteral("ProgDataSource"));
    DataModule1->ProgQuery.moveTo(2);
    // After moveTo(2), the third operation, the source is at position 2 and reads P_OPERATION 30,
    // that is 3 * 10.
    QCOMPARE(prog->position(), 2);
    QCOMPARE(prog->value(prog->fieldIndex(QStringLiteral("P_OPERATION"))).toString(), QStringLiteral("30"));
}

void ReportsTest::demoReports_data()
{
    QTest::addColumn<QString>("name");
    // Texts starting with $ are replaced in the test by values of the current data before they are
    // searched for in the PDF text. Names without .qr2 are packages.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("landscape");

    QTest::newRow("operation sheet") << "OperationSheet.qr2"
                                     << QStringList{"Operation Sheet", "Machine:", "Tools",    "Fixtures",
                                                    "Gages",           "$part",    "$machine", "$tool"}
                                     << false;
    QTest::newRow("setup sheet") << "SetupSheet.qr2" << QStringList{"Setup Sheet", "Setup steps:", "$part"} << false;
    QTest::newRow("tool list") << "ToolList.qr2" << QStringList{"Tool List", "$tool", "Tools required: $total"}
                               << false;
    QTest::newRow("router sheet") << "RouterSheet.qr2" << QStringList{"Router $router", "Operations:"} << true;
    QTest::newRow("tool library") << "ToolsLibraryList.qr2" << QStringList{"Tool Library", "Library tools: $library"}
                                  << false;
    QTest::newRow("package") << "Standard" << QStringList{"Operation Sheet", "Tool List", "Tools required: $total"}
                             << false;
    QTest::newRow("landscape package") << "Floor Set" << QStringList{"Router", "Setup Sheet"} << true;
}

// The demo workspace's reports, drawn with the designer, print what they are meant to.
void ReportsTest::demoReports()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QFETCH(bool, landscape);

    verodan::dbtool::createDemoWorkspace(program_->home(), true);
    QVERIFY(runStartup());
    TDataModule1 &dm = *DataModule1;
    // The demo report or package must be listed in the print window.
    QVERIFY(PrintReport->TeComboBox1->findText(name) >= 0);
    // The fourth operation is made current. Its data fills the placeholders below.
    dm.ProgQuery.moveTo(3);

    // Loadable by the designer, and saved by it as it stands.
    if (name.endsWith(QLatin1String(".qr2"))) {
        report::designer::ReportDesigner designer;
        QVERIFY(designer.openFile(program_->home() + name));
        const QString saved = program_->home() + QStringLiteral("saved.qr2");
        QString error;
        QVERIFY2(designer.document()->save(saved, &error), qPrintable(error));
        QFile original(program_->home() + name), again(saved);
        QVERIFY(original.open(QIODevice::ReadOnly) && again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), original.readAll());
    }

    // Printing by name prints with the current operation and must show no message.
    PrintReportByName(name);
    QCOMPARE(program_->prompts.texts(), QStringList());
    QCOMPARE(printed_.size(), 1);
    QCOMPARE(printed_[0].pages[0].landscape, landscape);
    const QString pdf = program_->home() + QStringLiteral("out.pdf");
    QString error;
    // The caught document is written to PDF and read back with -layout. simplified folds runs of
    // blanks, so expected phrases match despite layout spacing.
    QVERIFY2(report::writePdf(printed_[0], pdf, &error), qPrintable(error));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput()).simplified();

    const QString pid = dm.ProgQuery.text(QStringLiteral("P_ID"));
    // The tool table is moved to its first row, whose T_NUMBER stands for $tool.
    dm.ToolTable.first();
    // $total is the sum of T_NUM_REQ over the tools whose S_ID is the current operation's P_ID.
    const QString total =
        dm.ADOConnection1.scalar(QStringLiteral("select sum(T_NUM_REQ) from Tools where S_ID=") + pid).toString();
    for (QString e : expected) {
        e.replace(QLatin1String("$part"), dm.ProgQuery.text(QStringLiteral("P_PART_NUMBER")));
        e.replace(QLatin1String("$machine"), dm.ProgQuery.text(QStringLiteral("T_MACHINE")));
        e.replace(QLatin1String("$tool"), dm.ToolTable.text(QStringLiteral("T_NUMBER")));
        e.replace(QLatin1String("$total"), total);
        e.replace(QLatin1String("$library"), QString::number(dm.ToolQuery.recordCount()));
        e.replace(QLatin1String("$router"), dm.RouterQuery.text(QStringLiteral("routernumber")));
        // A failure shows the missing text and the first 600 characters of the PDF text.
        QVERIFY2(out.contains(e), qPrintable(e + QStringLiteral(" not in: ") + out.left(600)));
    }
}

// StopRequest raised while the second report of a package loads: the job holds the
// first report only.
void ReportsTest::stopRequestPrintsWhatWasLoaded()
{
    // Three reports in one package, so the job can be cut after the first.
    for (const char *n : {"a", "b", "c"})
        writeFile(QStringLiteral("%1.qr2").arg(QLatin1String(n)),
                  titleReport(QStringLiteral("Report %1").arg(QLatin1String(n))));
    addPackage(QStringLiteral("Pack"), QStringLiteral("a.qr2\nb.qr2\nc.qr2"));
    start();
    // The first pass of pending messages arms the second, which raises the request.
    QTimer::singleShot(0, [] { QTimer::singleShot(0, [] { Flags::StopRequest = true; }); });
    PrintReportByName(QStringLiteral("Pack"));
    // One job holding only the first report's title. cleanup lowers StopRequest again.
    QCOMPARE(printed_.size(), 1);
    QStringList found;
    for (const QString &t : allTexts(printed_))
        if (t.startsWith(QLatin1String("Report ")))
            found << t;
    QCOMPARE(found, QStringList{QStringLiteral("Report a")});
}

void ReportsTest::batchPrint_data()
{
    // filter is the --operations value, with $part replaced by the part number of the first
    // operation. exitCode is the run's expected exit code, and pdfWritten says whether the PDF
    // must exist afterwards.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("pdfWritten");

    QTest::newRow("one part") << "P_PART_NUMBER=$part" << 0 << true;
    QTest::newRow("all") << "" << 0 << true;
    // A column that does not exist, and text that is not a column name, end the run with code 2
    // and no PDF.
    QTest::newRow("no such column") << "NOPE=1" << 2 << false;
    QTest::newRow("not a column name") << "P_ID is not null;--=1" << 2 << false;
}

// verodan --print prints a report for every listed operation into one PDF, without a
// display.
void ReportsTest::batchPrint()
{
    QFETCH(QString, filter);
    QFETCH(int, exitCode);
    QFETCH(bool, pdfWritten);

    // The demo workspace is built in the home folder that the separate run will use.
    verodan::dbtool::createDemoWorkspace(program_->home(), true);
    QStringList parts;
    int expected = 0;
    {
        // The operations the filter should list.
        QVERIFY(runStartup());
        // The program is started here only to count the operations the filter should list.
        Dataset &ops = DataModule1->ProgQuery;
        const QString part = ops.text(QStringLiteral("P_PART_NUMBER"));
        filter.replace(QLatin1String("$part"), part);
        // With no filter every operation counts. Otherwise the operations whose part number starts
        // with the first operation's part number count.
        for (int i = 0; i < ops.recordCount(); ++i)
            if (filter.isEmpty() || ops.textAt(i, ops.fieldIndex(QStringLiteral("P_PART_NUMBER"))).startsWith(part))
                ++expected;
        // The in-process program is taken down before the separate run starts.
        destroyApplicationObjects();
    }
    const QString pdf = program_->home() + QStringLiteral("floor.pdf");
    QProcess run;
    // VERODAN_HOME points the run at the home folder. DISPLAY and QT_QPA_PLATFORM are removed so
    // the run has no display to use.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VERODAN_HOME"), program_->home());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(program_->home());
    QStringList args{QStringLiteral("--print"), QStringLiteral("OperationSheet.qr2"), QStringLiteral("--pdf"), pdf};
    if (!filter.isEmpty())
        args << QStringLiteral("--operations") << filter;
    // VERODAN_EXECUTABLE is the program's path as a string literal.
    run.start(QStringLiteral(VERODAN_EXECUTABLE), args);
    QVERIFY(run.waitForFinished(120000));
    const QString log = QString::fromUtf8(run.readAllStandardError());
    QCOMPARE(run.exitCode(), exitCode);
    QCOMPARE(QFileInfo::exists(pdf), pdfWritten);
    if (!pdfWritten)
        return;
    // The run logs one "Printing " line per operation on standard error, and the PDF holds one
    // "Operation Sheet" title per operation.
    QCOMPARE(log.count(QStringLiteral("Printing ")), expected);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    QCOMPARE(out.count(QStringLiteral("Operation Sheet")), expected);
}

// A package printed in a batch run takes for each operation the router that holds it
// (the first by router number), not the router that happens to be current; an
// operation on no router prints without the router page.
void ReportsTest::batchPrintRouterOfEachOperation()
{
    writeFile(QStringLiteral("sheet.qr2"), titleReport(QStringLiteral("Sheet")));
    // The title shows the router's number, and the detail band prints one "Item" line per
    // operation of that router.
    writeFile(QStringLiteral("router.qr2"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report format=\"verodan-report\" version=\"1\">\n"
              "<page paper=\"Letter\"/>\n<title height=\"12\"><expression x=\"0\" y=\"0\" width=\"120\" "
              "height=\"6\" expr=\"'Router ' + RouterDataSource.routernumber\"/></title>\n"
              "<detail source=\"RouterItemsDataSource\" height=\"6\"><expression x=\"0\" y=\"0\" width=\"120\" "
              "height=\"6\" expr=\"'Item ' + RouterItemsDataSource.P_OPERATION\"/></detail>\n</report>\n");
    // The package prints the router report first, then the sheet, for each operation.
    addPackage(QStringLiteral("Set"), QStringLiteral("router.qr2\nsheet.qr2"));
    // The workspace is built by hand because nothing runs in this process: the separate run reads
    // the files directly.
    TW::create(program_->home(), TW::All);
    TW::addOperations(program_->home() + QStringLiteral("Verodan.mdb"), 3, 1);
    // R-200, the current router at start-up, holds operation 2 only; R-100 holds 1 and 2.
    TW::exec(program_->home() + QStringLiteral("Verodan.mdb"),
             QStringLiteral("UPDATE programs SET P_OPERATION = P_ID * 10;"
                            "INSERT INTO routerheading(router_id, routernumber) VALUES (1, 'R-200'), (2, 'R-100');"
                            "INSERT INTO RouterOpLink(Router_ID, P_ID, SeqOrder) VALUES (1, 2, 1), (2, 1, 1), (2, 2, 2);"));
    // The package row queued above is written now, since start is not called.
    TW::exec(program_->home() + QStringLiteral("settings.mdb"), packagesSql_.join(QString()));

    const QString pdf = program_->home() + QStringLiteral("set.pdf");
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VERODAN_HOME"), program_->home());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(program_->home());
    run.start(QStringLiteral(VERODAN_EXECUTABLE), {QStringLiteral("--print"), QStringLiteral("Set"),
                                                   QStringLiteral("--pdf"), pdf});
    QVERIFY(run.waitForFinished(120000));
    QCOMPARE(run.exitCode(), 0);
    // Operation 1 lies on R-100 only: a router page with items 10 and 20, then "Op 10". Operation
    // 2 lies on R-200 and R-100, and the first by number, R-100, prints again before "Op 20".
    // Operation 3 lies on no router, so only "Op 30" prints.
    QCOMPARE(pdfLines(pdf, {QStringLiteral("Router "), QStringLiteral("Item "), QStringLiteral("Op ")}),
             (QStringList{"Router R-100", "Item 10", "Item 20", "Op 10", "Router R-100", "Item 10", "Item 20",
                          "Op 20", "Op 30"}));
}

// A print that fails on a printer the system lacks leaves nothing in use: the printer
// chosen afterwards with Set Printer prints the next time, and is kept for later runs.
void ReportsTest::printerChosenAfterFailure()
{
    // Skipped where real printers exist, so no page goes to one.
    if (!report::ReportPrinter::systemPrinters().isEmpty())
        QSKIP("This machine has printers: the test would print on one");
    writeFile(QStringLiteral("sheet.qr2"), titleReport(QStringLiteral("Sheet")));
    // The ini names a printer the system lacks.
    start(QStringLiteral("[Tarnel]\nPrinter=Shop Floor\n"));
    // Removing the sink sends prints down the program's own printing path, which must fail on that
    // printer.
    setReportPrintSink(nullptr);
    // Prints the sheet after checking which printer the print window shows.
    auto print = [this](const QString &printer) {
        whenModalShows<TPrintReport>([this, printer](TPrintReport *w) {
            choose(w->TeComboBox1, QStringLiteral("sheet.qr2"));
            QCOMPARE(w->PrinterList->currentText(), printer);
            QTest::mouseClick(w->TeButton1, Qt::LeftButton);
        });
        click("TeThemeSpeedButton7");
    };
    print(QStringLiteral("Shop Floor"));
    QCOMPARE(program_->prompts.texts(),
             QStringList{QStringLiteral("The printer Shop Floor cannot be used. Choose another with File > Set "
                                        "Printer... or print to a PDF file.")});

    const QString pdf = program_->home() + QStringLiteral("printed.pdf");
    bool dialogShown = false;
    // In the print dialog the PDF file entry is chosen in the printer list and the path typed into
    // the file name field before OK.
    whenModalShows<QPrintDialog>([&](QPrintDialog *dialog) {
        dialogShown = true;
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        QVERIFY(printers);
        QVERIFY(UiDriver::chooseInPopup(printers, QStringLiteral("Print to File (PDF)")));
        auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(file);
        file->clear();
        QTest::keyClicks(file, pdf);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // The Set Printer action opens the dialog above.
    mainChild<QAction>("CustomItem7")->trigger();
    QVERIFY(dialogShown);
    // The print window now shows the file, in the system's separators, and printing adds no second
    // message.
    print(QDir::toNativeSeparators(pdf));
    QCOMPARE(program_->prompts.texts().size(), 1);
    QCOMPARE(pdfLines(pdf, {QStringLiteral("Sheet")}).size(), 1);

    // Kept for the next start.
    const ConfigFile ini(program_->home() + QStringLiteral("tarnel.ini"));
    // The ini keeps the file as PrintFile and clears Printer, which is why the next start prints
    // to it.
    QCOMPARE(ini.readString(Config::Section, QStringLiteral("PrintFile"), QString()), pdf);
    QCOMPARE(ini.readString(Config::Section, QStringLiteral("Printer"), QString()), QString());
    // The program is restarted after removing the PDF, so the last check can only pass if the file
    // is written again from the kept setting.
    destroyApplicationObjects();
    QFile::remove(pdf);
    QVERIFY(runStartup());
    print(QDir::toNativeSeparators(pdf));
    QCOMPARE(pdfLines(pdf, {QStringLiteral("Sheet")}).size(), 1);
}

void ReportsTest::onePrinterMessage_data()
{
    // ini holds the printer setting, and updateList picks the update list window over selected
    // operations in the grid. message is the only text expected.
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("updateList");
    QTest::addColumn<QString>("message");

    QTest::newRow("selected operations, a printer the system lacks")
        << "[Tarnel]\nPrinter=Shop Floor\n" << false
        << "The printer Shop Floor cannot be used. Choose another with File > Set Printer... or print to a PDF file.";
    QTest::newRow("update list, no printer")
        << "" << true << "No printer is set up. Choose one with File > Set Printer... or print to a PDF file.";
}

// Printing for several operations without a usable printer says so once and stops.
void ReportsTest::onePrinterMessage()
{
    QFETCH(QString, ini);
    QFETCH(bool, updateList);
    QFETCH(QString, message);
    if (!report::ReportPrinter::systemPrinters().isEmpty())
        QSKIP("This machine has printers: the test would print on one");
    writeFile(QStringLiteral("sheet.qr2"), titleReport(QStringLiteral("Sheet")));
    start(ini);
    setReportPrintSink(nullptr);
    if (updateList) {
        // The three operations are marked changed, so the update list prints for each of them.
        DataModule1->ADOConnection1.execute(QStringLiteral("INSERT INTO changed(p_id) VALUES (1), (2), (3)"));
        QVERIFY(UiDriver::showActive(UpdateList));
        QVERIFY(UiDriver::chooseInPopup(UpdateList->TeComboBox1, QStringLiteral("sheet.qr2")));
        // The update list's print button prints the chosen report for every listed operation.
        UiDriver::clickButton(UpdateList->TeEffectSpeedButton2);
        UpdateList->hide();
        // The operation list is rebuilt all the same.
        QCOMPARE(DataModule1->ProgQuery.recordCount(), 3);
    } else {
        selectOperations(mainChild<DBGrid>("Grid1"), 0, 2);
        whenModalShows<TPrintReport>([this](TPrintReport *w) {
            choose(w->TeComboBox1, QStringLiteral("sheet.qr2"));
            QTest::mouseClick(w->TeButton1, Qt::LeftButton);
        });
        click("TeThemeSpeedButton7");
    }
    // A single message for three operations: printing stops at the first failure.
    QCOMPARE(program_->prompts.texts(), QStringList{message});
    QVERIFY(!Flags::PrintingReport);
}

void ReportsTest::printToPdfFile_data()
{
    // ops lists the "Op" lines expected in the PDF, in order.
    QTest::addColumn<QString>("answer"); // the file chooser's answer; empty: cancelled
    QTest::addColumn<QStringList>("ops");

    QTest::newRow("three operations, one file") << "sheets" << QStringList{"Op 10", "Op 20", "Op 30"};
    QTest::newRow("chooser cancelled") << "" << QStringList();
}

// "PDF file..." of the print window writes what several operations print into one
// file, in grid order, asking for the file once.
void ReportsTest::printToPdfFile()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, ops);
    writeFile(QStringLiteral("sheet.qr2"), titleReport(QStringLiteral("Sheet")));
    start();
    // Removing the sink lets the real output write the PDF file.
    setReportPrintSink(nullptr);
    selectOperations(mainChild<DBGrid>("Grid1"), 0, 2);
    const QString pdf = answer.isEmpty() ? QString() : program_->home() + answer;
    // Queues the file chooser's reply: OK with the path, or Cancel with an empty name.
    program_->prompts.push(answer.isEmpty() ? Prompter::Button::Cancel : Prompter::Button::Ok, pdf);
    whenModalShows<TPrintReport>([this](TPrintReport *w) {
        choose(w->TeComboBox1, QStringLiteral("sheet.qr2"));
        // The print window's printer list holds an entry that prints to a PDF file.
        QVERIFY(UiDriver::chooseInPopup(w->PrinterList, TPrintReport::pdfFileEntry()));
        QTest::mouseClick(w->TeButton1, Qt::LeftButton);
    });
    click("TeThemeSpeedButton7");
    // Three operations ask for the file once, and no message is shown, also when the chooser is
    // cancelled.
    QCOMPARE(program_->prompts.texts(Prompter::Kind::SaveFile).size(), 1);
    QCOMPARE(program_->prompts.texts(Prompter::Kind::Message), QStringList());
    if (ops.isEmpty()) {
        // A cancelled chooser leaves no PDF in the home folder.
        QCOMPARE(QDir(program_->home()).entryList({QStringLiteral("*.pdf")}), QStringList());
        return;
    }
    // The file chooser's name without its extension gets one.
    QCOMPARE(pdfLines(pdf + QStringLiteral(".pdf"), {QStringLiteral("Op ")}), ops);
}

void ReportsTest::typingReplacesPreselectedName_data()
{
    QTest::addColumn<bool>("preview");
    QTest::newRow("print window") << false;
    QTest::newRow("preview window") << true;
}

// The operation's report is preselected with its text selected: what the user types
// replaces it.
void ReportsTest::typingReplacesPreselectedName()
{
    QFETCH(bool, preview);
    writeFile(QStringLiteral("b.qr2"), titleReport(QStringLiteral("Report b")));
    addPackage(QStringLiteral("Standard"), QStringLiteral("b.qr2"));
    start();
    DataModule1->ProgQuery.edit();
    // The package Standard is stored on the operation so both windows preselect it.
    DataModule1->ProgQuery.setValue(QStringLiteral("p_report"), QStringLiteral("Standard"));
    DataModule1->ProgQuery.post();
    QString typed;
    auto type = [&](QDialog *w, QComboBox *combo, QPushButton *cancel) {
        // Waits until the window is active so typed keys go to its focus widget.
        QTRY_VERIFY(w->isActiveWindow());
        QCOMPARE(combo->currentText(), QStringLiteral("Standard"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("b.qr2"));
        // The preselected text is replaced by what is typed, so the field reads "b.qr2", not
        // "Standardb.qr2".
        typed = combo->currentText();
        QTest::mouseClick(cancel, Qt::LeftButton);
    };
    if (preview) {
        whenModalShows<TPreviewReport>([&](TPreviewReport *w) { type(w, w->TeComboBox1, w->TeButton2); });
        click("TeThemeSpeedButton8");
    } else {
        whenModalShows<TPrintReport>([&](TPrintReport *w) { type(w, w->TeComboBox1, w->TeButton2); });
        click("TeThemeSpeedButton7");
    }
    QCOMPARE(typed, QStringLiteral("b.qr2"));
}

// Creates the application object and runs every test slot. The moc output is included because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(ReportsTest)
#include "tst_reports.moc"
