// The report designer: files it saves load back equal and change only where the
// report changed, every kind of edit undoes and redoes, each element kind can be
// added, a missing path starts a new report, expressions are checked by the engine,
// closing with changes asks, and the preview prints the host's data.
#include "reports/engine/datasource.h"
#include "reports/engine/designer/bandpanel.h"
#include "reports/engine/designer/canvasitems.h"
#include "reports/engine/designer/designercanvas.h"
#include "reports/engine/designer/designerdocument.h"
#include "reports/engine/designer/designerprompter.h"
#include "reports/engine/designer/reportdesigner.h"
#include "reports/engine/preview.h"
#include "reports/engine/reportfile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace report;
using namespace report::designer;

namespace {

// Returns the XML between the first "```xml" fence after the "## A complete example" heading and
// the next closing fence, so the tests run on the same report the format documentation shows; a
// missing document aborts the whole run.
QByteArray exampleReport()
{
    QFile file(QStringLiteral(VERODAN_SOURCE_DIR "/docs/report-format.md"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("docs/report-format.md is missing");
    const QByteArray doc = file.readAll();
    // Adding 7 skips the fence line "```xml\n" itself, so the slice starts at the first XML line;
    // a fence found at offset 100 gives start 107.
    const qsizetype start = doc.indexOf("```xml\n", doc.indexOf("## A complete example")) + 7;
    // The length runs up to the closing fence, so the result keeps the newline that ends the last
    // XML line and drops the fence.
    return doc.mid(start, doc.indexOf("```", start) - start);
}

// The data sources the host offers the designer, each with its ordered field list.
// previewPrintsHostData builds its table from entry 1, so the seven values of its row line up with
// these seven fields. T_DESCRIPTION and T_NUM_REQ occur in two sources, which is why expressions
// name the source.
const QList<SourceFields> HostSources{
    {QStringLiteral("ProgDataSource"),
     {QStringLiteral("P_PART_NUMBER"), QStringLiteral("P_OPERATION"), QStringLiteral("T_MACHINE"),
      QStringLiteral("P_DATE"), QStringLiteral("P_DESCRIPTION"), QStringLiteral("P_PICTURE")}},
    {QStringLiteral("ToolDataSource"),
     {QStringLiteral("S_NUMBER"), QStringLiteral("T_NUMBER"), QStringLiteral("T_DESCRIPTION"),
      QStringLiteral("T_DIAMETER"), QStringLiteral("T_SPEED"), QStringLiteral("T_TOOL_TYPE"),
      QStringLiteral("T_NUM_REQ")}},
    {QStringLiteral("FixtureDataSource"),
     {QStringLiteral("T_FIXTURE_NO"), QStringLiteral("T_DESCRIPTION"), QStringLiteral("T_NUM_REQ")}},
};

// Answers the designer's questions from a script and records them.
class ScriptedDesignerPrompter : public DesignerPrompter {
public:
    // Consumed front first, one per save dialog; when empty the dialog yields an empty name, and
    // unreadableFileIsNotOverwritten relies on save then returning false.
    QStringList saveNames;
    // Consumed one per yes/no/cancel question; when the script runs out, every further question is
    // answered Cancel.
    QList<Answer> answers;
    // Every save filter, question and message in call order; tests compare it to exact lists, so
    // any extra or missing prompt fails them.
    QStringList asked;

    // Records "save file " followed by the filter, which the tests expect to read "save file
    // Reports|*.QR2".
    QString saveFileName(QWidget *, const QString &, const QString &filter, const QString &) override
    {
        asked << QStringLiteral("save file ") + filter;
        return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
    }
    // The open dialog is never recorded and always gives an empty name.
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    Answer yesNoCancel(QWidget *, const QString &, const QString &question) override
    {
        asked << question;
        return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
    }
    // Messages land in the same list as questions, which is how the unreadable-file test sees the
    // error text.
    void message(QWidget *, const QString &, const QString &text) override { asked << text; }
    // A fixed colour lets the background button finish its edit without a real dialog.
    QColor chooseColor(QWidget *, const QColor &) override { return QColor(Qt::red); }
};

// A designer open on the documented example, in a temporary folder.
struct Fixture {
    // Declared before file, whose initializer calls dir.filePath, so member order matters here.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("sheet.qr2"));
    // Declared before designer, so the designer is destroyed first and never outlives the prompter
    // it points to.
    ScriptedDesignerPrompter prompter;
    ReportDesigner designer;

    // The prompter and host sources are installed before openFile; a failure here aborts the run
    // rather than one test.
    Fixture()
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(exampleReport()) < 0)
            qFatal("cannot write the example");
        f.close();
        designer.setPrompter(&prompter);
        designer.setDataSources(HostSources);
        if (!designer.openFile(file))
            qFatal("the example does not open");
    }
    // A live reference into the document; tests copy it into a Report value to keep a snapshot
    // across edits.
    const Report &report() const { return designer.document()->report(); }
    template <class T>
    T *find(const char *name) const
    {
        // Looks controls up by objectName among the designer's children, so a renamed control
        // aborts the run instead of silently doing nothing.
        T *w = designer.findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    void trigger(const char *action) { find<QAction>(action)->trigger(); }
    // An empty list clears the element selection.
    void select(const QList<ElementRef> &refs) { designer.canvas()->selectElements(refs); }
    // The band list is driven by its row, which is the band's position in bandsInOrder; clearing
    // elements first leaves the band as the only selection.
    void selectBand(const BandRef &ref)
    {
        select({});
        find<QListWidget>("bandList")->setCurrentRow(int(bandsInOrder(report()).indexOf(ref)));
    }
};

// Bands with a single instance are named by kind alone; group headers and sub-details also take an
// index.
const BandRef Detail{BandKind::Detail};
const BandRef Title{BandKind::Title};

// An unreadable file yields an empty array, so byte comparisons fail instead of crashing.
QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

using Edit = std::function<void(Fixture &)>;
// Lets a std::function be stored in a QTest data column.
Q_DECLARE_METATYPE(Edit)

class TestReportDesigner : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void saveAsAddsExtension();
    void undoRedo_data();
    void undoRedo();
    void addEachElementKind_data();
    void addEachElementKind();
    void missingPathStartsNewReport();
    void unreadableFileIsNotOverwritten();
    void expressionCheck_data();
    void expressionCheck();
    void closeAsks_data();
    void closeAsks();
    void previewPrintsHostData();
    void escapeClosesPreview_data();
    void escapeClosesPreview();
};

void TestReportDesigner::roundTrip()
{
    Fixture f;
    const Report original = f.report();
    const QString copy = f.dir.filePath(QStringLiteral("copy.qr2"));
    f.prompter.saveNames << copy;
    // Save As asks for a name once, then writes copy.qr2 and makes it the document's file.
    f.trigger("saveAsAction");
    QCOMPARE(f.prompter.asked, QStringList{QStringLiteral("save file Reports|*.QR2")});
    QVERIFY(!f.designer.document()->isModified());
    QCOMPARE(f.designer.document()->fileName(), copy);

    QString error;
    const std::optional<Report> again = loadReport(copy, &error);
    QVERIFY2(again, qPrintable(error));
    QVERIFY(sameReport(*again, original));
    const QByteArray first = readFile(copy);
    // Saving the reloaded report again must produce identical bytes, so the writer's output
    // depends only on the report's content.
    QVERIFY(saveReport(*again, copy, &error));
    QCOMPARE(readFile(copy), first);

    // One element moved: one line of the file differs, the one of that element.
    f.select({{Detail, 3}});
    // One press of Right moves the element one unit, from x 128 to 129, as the expected diff below
    // shows.
    QTest::keyClick(f.designer.canvas(), Qt::Key_Right);
    // This writes copy.qr2, not sheet.qr2, because Save As switched the document's file name.
    f.trigger("saveAction");
    const QList<QByteArray> before = first.split('\n'), after = readFile(copy).split('\n');
    // Lines are paired by index below, which only works if the nudge adds or removes no lines.
    QCOMPARE(after.size(), before.size());
    QStringList changed;
    for (qsizetype i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed << QString::fromUtf8(before[i].trimmed()) + QStringLiteral(" -> ")
                           + QString::fromUtf8(after[i].trimmed());
    QCOMPARE(changed,
             QStringList{QStringLiteral("<field x=\"128\" y=\"0\" width=\"25\" height=\"5\" "
                                        "field=\"ToolDataSource.T_DIAMETER\" format=\"0.000\" align=\"right\"/>"
                                        " -> <field x=\"129\" y=\"0\" width=\"25\" height=\"5\" "
                                        "field=\"ToolDataSource.T_DIAMETER\" format=\"0.000\" align=\"right\"/>")});
}

// A name without an extension gets ".qr2" appended, and the file at that name must load as a
// report.
void TestReportDesigner::saveAsAddsExtension()
{
    Fixture f;
    f.prompter.saveNames << f.dir.filePath(QStringLiteral("plain"));
    QVERIFY(f.designer.saveAs());
    QCOMPARE(f.designer.document()->fileName(), f.dir.filePath(QStringLiteral("plain.qr2")));
    QVERIFY(loadReport(f.dir.filePath(QStringLiteral("plain.qr2")), nullptr));
}

// Each row is one kind of edit applied to a fresh designer; elements are named by band and
// position within the band.
void TestReportDesigner::undoRedo_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::newRow("nudge with an arrow key") << Edit([](Fixture &f) {
        f.select({{Detail, 1}});
        QTest::keyClick(f.designer.canvas(), Qt::Key_Down);
    });
    QTest::newRow("resize with Shift and an arrow key") << Edit([](Fixture &f) {
        f.select({{Detail, 1}, {Detail, 2}});
        QTest::keyClick(f.designer.canvas(), Qt::Key_Right, Qt::ShiftModifier);
    });
    QTest::newRow("drag with the mouse") << Edit([](Fixture &f) {
        f.designer.show();
        DesignerCanvas *canvas = f.designer.canvas();
        ElementItem *item = canvas->elementItem({Title, 0});
        // Maps the element's centre from scene to viewport coordinates, so the press lands on the
        // element itself.
        const QPoint from = canvas->mapFromScene(item->mapToScene(item->boundingRect().center()));
        QTest::mousePress(canvas->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas->viewport(), from + QPoint(15, 12));
        QTest::mouseMove(canvas->viewport(), from + QPoint(30, 24));
        QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, {}, from + QPoint(30, 24));
    });
    QTest::newRow("bold") << Edit([](Fixture &f) {
        f.select({{Detail, 1}});
        f.find<QCheckBox>("boldCheck")->click();
    });
    QTest::newRow("label text") << Edit([](Fixture &f) {
        f.select({{Title, 0}});
        f.find<QPlainTextEdit>("textEdit")->setPlainText(QStringLiteral("Sheet"));
    });
    QTest::newRow("field from the picker") << Edit([](Fixture &f) {
        f.select({{Detail, 1}});
        QComboBox *fields = f.find<QComboBox>("fieldCombo");
        fields->setCurrentIndex(fields->findText(QStringLiteral("ToolDataSource.T_SPEED")));
    });
    QTest::newRow("expression") << Edit([](Fixture &f) {
        f.select({{Detail, 4}});
        // Typed key by key, so the several keystrokes must still count as a single change for
        // undoRedo.
        QTest::keyClicks(f.find<QLineEdit>("expressionEdit"), QStringLiteral(" + 'x'"));
    });
    QTest::newRow("background colour") << Edit([](Fixture &f) {
        f.select({{Detail, 1}});
        f.find<QToolButton>("backgroundButton")->click();
    });
    QTest::newRow("format") << Edit([](Fixture &f) {
        f.select({{Detail, 3}});
        f.find<QComboBox>("formatCombo")->setCurrentText(QStringLiteral("#,##0.00"));
    });
    QTest::newRow("delete") << Edit([](Fixture &f) {
        f.select({{Detail, 0}, {Detail, 2}});
        f.trigger("deleteAction");
    });
    QTest::newRow("copy and paste") << Edit([](Fixture &f) {
        f.select({{Detail, 0}, {Detail, 1}});
        f.trigger("copyAction");
        // Paste goes to the band chosen in the list, here Title.
        f.selectBand(Title);
        f.trigger("pasteAction");
    });
    QTest::newRow("align") << Edit([](Fixture &f) {
        f.select({{Title, 1}, {Title, 6}});
        f.trigger("alignLeftAction");
    });
    QTest::newRow("add an element") << Edit([](Fixture &f) {
        f.selectBand(Detail);
        f.find<QToolButton>("addRectButton")->click();
    });
    QTest::newRow("band height") << Edit([](Fixture &f) {
        f.selectBand(Detail);
        f.find<QDoubleSpinBox>("bandHeightSpin")->setValue(9);
    });
    QTest::newRow("detail source") << Edit([](Fixture &f) {
        f.selectBand(Detail);
        QComboBox *sources = f.find<QComboBox>("bandSourceCombo");
        sources->setCurrentIndex(sources->findText(QStringLiteral("FixtureDataSource")));
    });
    QTest::newRow("group expression") << Edit([](Fixture &f) {
        f.selectBand({BandKind::GroupHeader, 0});
        QTest::keyClicks(f.find<QLineEdit>("groupExpressionEdit"), QStringLiteral("X"));
    });
    // Adding a group needs no selection.
    QTest::newRow("add a group") << Edit([](Fixture &f) { f.trigger("addGroupBandAction"); });
    QTest::newRow("remove a band") << Edit([](Fixture &f) {
        f.selectBand(Title);
        f.find<QToolButton>("removeBandButton")->click();
    });
    QTest::newRow("reorder sub-details") << Edit([](Fixture &f) {
        // Needs at least two sub-details in the example, moving the second above the first.
        f.selectBand({BandKind::SubDetail, 1});
        f.find<QToolButton>("bandUpButton")->click();
    });
    // Index 1 must differ from the example's current paper, or undoRedo reports that nothing
    // changed.
    QTest::newRow("paper") << Edit([](Fixture &f) { f.find<QComboBox>("paperCombo")->setCurrentIndex(1); });
    QTest::newRow("orientation") << Edit([](Fixture &f) { f.find<QComboBox>("orientationCombo")->setCurrentIndex(1); });
    QTest::newRow("margin") << Edit([](Fixture &f) { f.find<QDoubleSpinBox>("marginLeftSpin")->setValue(20); });
}

void TestReportDesigner::undoRedo()
{
    QFETCH(Edit, edit);
    Fixture f;
    const Report before = f.report();
    edit(f);
    const Report after = f.report();
    QVERIFY2(!sameReport(before, after), "the edit changed nothing");
    QVERIFY(f.designer.document()->isModified());
    // The edit must leave a report that can still be saved.
    QVERIFY(saveProblem(after).isEmpty());
    f.trigger("undoAction");
    QVERIFY(sameReport(f.report(), before));
    QVERIFY(!f.designer.document()->isModified());
    // After one undo the stack is empty, so every row, even typed text and a drag with two moves,
    // must be recorded as exactly one undo step.
    QVERIFY(!f.designer.document()->undoStack()->canUndo());
    f.trigger("redoAction");
    QVERIFY(sameReport(f.report(), after));
}

void TestReportDesigner::addEachElementKind_data()
{
    QTest::addColumn<QString>("button");
    // Element kinds are carried as int so the column needs no metatype.
    QTest::addColumn<int>("kind");
    QTest::newRow("label") << "addLabelButton" << int(ElementKind::Label);
    QTest::newRow("data field") << "addFieldButton" << int(ElementKind::Field);
    QTest::newRow("expression") << "addExpressionButton" << int(ElementKind::Expression);
    QTest::newRow("memo") << "addMemoButton" << int(ElementKind::Memo);
    QTest::newRow("image") << "addImageButton" << int(ElementKind::Image);
    QTest::newRow("line") << "addLineButton" << int(ElementKind::Line);
    QTest::newRow("rectangle") << "addRectButton" << int(ElementKind::Rect);
}

void TestReportDesigner::addEachElementKind()
{
    QFETCH(QString, button);
    QFETCH(int, kind);
    Fixture f;
    const BandRef sub{BandKind::SubDetail, 0};
    // New elements go to the selected band, here the first sub-detail.
    f.selectBand(sub);
    const qsizetype count = findBand(f.report(), sub)->elements.size();
    f.find<QToolButton>(qPrintable(button))->click();
    const Band *band = findBand(f.report(), sub);
    QCOMPARE(band->elements.size(), count + 1);
    QCOMPARE(int(band->elements.last().kind), kind);
    // The new element is appended and becomes the only selection, at index count.
    QCOMPARE(f.designer.canvas()->selectedElements(), (QList<ElementRef>{{sub, int(count)}}));
    if (kind == int(ElementKind::Field)) // the band's own source comes first
        QCOMPARE(band->elements.last().field, QStringLiteral("FixtureDataSource.T_FIXTURE_NO"));

    // Save writes to the opened file without asking, and reloading must give the same report.
    QVERIFY(f.designer.save());
    const std::optional<Report> saved = loadReport(f.file, nullptr);
    QVERIFY(saved);
    QVERIFY(sameReport(*saved, f.report()));
}

void TestReportDesigner::missingPathStartsNewReport()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("NEW.QR2"));
    ScriptedDesignerPrompter prompter;
    ReportDesigner designer;
    designer.setPrompter(&prompter);
    // Opening a missing path succeeds with a new Letter portrait report of page header, detail and
    // page footer, unmodified, and nothing is written yet.
    QVERIFY(designer.openFile(file));
    const Report &r = designer.document()->report();
    QCOMPARE(r.page.paper, Paper::Letter);
    QVERIFY(!r.page.landscape);
    QCOMPARE(bandsInOrder(r), (QList<BandRef>{{BandKind::PageHeader}, {BandKind::Detail}, {BandKind::PageFooter}}));
    QVERIFY(!designer.document()->isModified());
    QVERIFY(!QFile::exists(file));

    // Save writes to the path it was opened on, without asking.
    designer.findChild<QToolButton *>(QStringLiteral("addLabelButton"))->click();
    QVERIFY(designer.save());
    QCOMPARE(prompter.asked, QStringList());
    const std::optional<Report> saved = loadReport(file, nullptr);
    QVERIFY(saved);
    // The new report's detail starts empty, so after one added label it holds exactly one element.
    QCOMPARE(saved->detail->elements.size(), 1);
}

void TestReportDesigner::unreadableFileIsNotOverwritten()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.qr2"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Bytes that are not a report file.
    f.write("TPF0\x0b binary layout");
    f.close();
    ScriptedDesignerPrompter prompter;
    ReportDesigner designer;
    designer.setPrompter(&prompter);
    QVERIFY(!designer.openFile(file));
    QCOMPARE(prompter.asked, QStringList{file + QStringLiteral(" is not a report file of this program")});
    // The failed open leaves the document without a file name, which is why the save below asks
    // for one.
    QCOMPARE(designer.document()->fileName(), QString());
    // Save now asks for a name instead of writing over the file.
    QVERIFY(!designer.save());
    QCOMPARE(prompter.asked.last(), QStringLiteral("save file Reports|*.QR2"));
    // The prompter gave no name, so the save failed and the file kept its bytes.
    QCOMPARE(readFile(file), QByteArray("TPF0\x0b binary layout"));
}

void TestReportDesigner::expressionCheck_data()
{
    QTest::addColumn<QString>("expression");
    // An error substring the shown message must contain; an empty one means no error may be shown.
    QTest::addColumn<QString>("error");
    QTest::newRow("correct") << "'Tools: ' + COUNT(ToolDataSource.T_NUMBER)"
                             << "";
    QTest::newRow("bare field of the band's source") << "UPPER(T_TOOL_TYPE)"
                                                     << "";
    // MachineList is not among HostSources, yet any column of it is accepted.
    QTest::newRow("field of the report's own query") << "MachineList.ANY_COLUMN"
                                                     << "";
    QTest::newRow("syntax") << "1 +"
                            << "unexpected";
    QTest::newRow("unknown field") << "ToolDataSource.T_NOPE"
                                   << "ToolDataSource has no field T_NOPE";
    QTest::newRow("unknown source") << "Nowhere.X"
                                    << "no data source is named Nowhere";
    QTest::newRow("unknown function") << "FOO(1)"
                                      << "unknown function FOO";
}

void TestReportDesigner::expressionCheck()
{
    QFETCH(QString, expression);
    QFETCH(QString, error);
    Fixture f;
    f.select({{Detail, 4}});
    QLineEdit *edit = f.find<QLineEdit>("expressionEdit");
    // Selecting all first makes the typing replace the expression rather than append to it.
    edit->selectAll();
    QTest::keyClicks(edit, expression);
    // The text is stored even when the check rejects it.
    QCOMPARE(f.report().detail->elements[4].expression, expression);
    const QString shown = f.find<QLabel>("expressionError")->text();
    if (error.isEmpty())
        QCOMPARE(shown, QString());
    else
        QVERIFY2(shown.contains(error), qPrintable(shown));
}

void TestReportDesigner::closeAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes saves") << int(DesignerPrompter::Answer::Yes) << true << true;
    QTest::newRow("no discards") << int(DesignerPrompter::Answer::No) << true << false;
    QTest::newRow("cancel stays") << int(DesignerPrompter::Answer::Cancel) << false << false;
}

void TestReportDesigner::closeAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    Fixture f;
    const QByteArray original = readFile(f.file);
    f.designer.show();
    // An unmodified designer closes without asking.
    f.trigger("closeAction"); // unchanged: closes without a question
    QVERIFY(!f.designer.isVisible());
    QCOMPARE(f.prompter.asked, QStringList());

    f.designer.show();
    f.select({{Title, 0}});
    f.trigger("deleteAction");
    // Queues exactly one answer for the single question the close must ask.
    f.prompter.answers << DesignerPrompter::Answer(answer);
    f.trigger("closeAction");
    // The question names the file by its base name only.
    QCOMPARE(f.prompter.asked, QStringList{QStringLiteral("Save the changes to sheet.qr2?")});
    QCOMPARE(!f.designer.isVisible(), closed);
    // The file's bytes change only when the answer is Yes.
    QCOMPARE(readFile(f.file) != original, saved);
    if (saved)
        QCOMPARE(f.designer.result(), int(QDialog::Accepted));
}

void TestReportDesigner::previewPrintsHostData()
{
    Fixture f;
    // A host table with the same name and field order as HostSources entry 1; the single row puts
    // "T-77" in T_NUMBER.
    TableDataSource tools(QStringLiteral("ToolDataSource"), HostSources[1].fields);
    tools.addRow({1, QStringLiteral("T-77"), QStringLiteral("Drill"), 8.0, 1200, QStringLiteral("drill"), 1});
    // The environment captures tools by reference, and tools is declared after f, so it is
    // destroyed before the designer.
    f.designer.setEnvironment([&tools] {
        ReportEnvironment env;
        env.sources = {&tools};
        return env;
    });
    f.designer.show();
    f.trigger("previewAction");
    ReportPreview *preview = f.designer.findChild<ReportPreview *>();
    QVERIFY(preview);
    QVERIFY(preview->document().pages[0].texts().contains(QStringLiteral("T-77")));
    // The sources the example needs and the host lacks are named, not hidden.
    QVERIFY(f.find<QLabel>("statusLabel")->text().contains(QStringLiteral("ProgDataSource")));
    preview->close();
}

void TestReportDesigner::escapeClosesPreview_data()
{
    // Each row sends Escape to a different control of the preview.
    QTest::addColumn<QString>("focus"); // objectName of the preview's control the key goes to
    QTest::newRow("page") << "previewScroll";
    QTest::newRow("page number") << "previewPageNumber";
}

// Escape in the preview closes the preview, whichever of its controls has the keyboard,
// and leaves the designer open.
void TestReportDesigner::escapeClosesPreview()
{
    QFETCH(QString, focus);
    Fixture f;
    f.designer.show();
    // Waits until the window is shown, so focus and key events reach real windows.
    QVERIFY(QTest::qWaitForWindowExposed(&f.designer));
    f.trigger("previewAction");
    // QPointer turns null when the preview is destroyed, so the check below requires deletion, not
    // merely hiding.
    QPointer<ReportPreview> preview = f.designer.findChild<ReportPreview *>();
    QVERIFY(preview);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    auto *control = preview->findChild<QWidget *>(focus);
    QVERIFY(control);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Escape);
    // QTRY_VERIFY keeps processing events until the condition holds, which allows for a deferred
    // delete.
    QTRY_VERIFY(!preview);
    QVERIFY(f.designer.isVisible());
    QVERIFY(f.prompter.asked.isEmpty());
}

// Creates the application object the widgets need and runs every slot of the class.
QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
