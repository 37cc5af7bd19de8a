/*
 * Tests how the program's data grids treat special cells: which kind a field name maps to, the
 * picture chooser's filter, how hyperlink text is split into a file and parameters and which shell
 * request it becomes, and what a double click or right click opens on each kind of cell. The grid
 * tests call start(), which builds a workspace, adds four special columns to programs, Process and
 * Setup in Verodan.mdb, starts the program and shows the main window. Prompts are answered from
 * the fixture's queue and read back from program_->prompts, and shell requests from
 * program_->launched. Modal windows are caught and accepted by ModalWatch's timer while
 * QTest::qWait or a dialog's exec() runs the event loop. pictureWindow checks the picture window
 * on its own: how it scales a picture and the error it raises.
 */
#include "app/mainform.h"
#include "app/startup.h"
#include "data/datamodule.h"
#include "grid/cellactions.h"
#include "grid/cellkinds.h"
#include "grid/datasetmodel.h"
#include "grid/dbgrid.h"
#include "grid/memobox.h"
#include "grid/singleimage.h"
#include "shell/prompter.h"
#include "shell/shelllauncher.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <functional>

namespace TW = TestWorkspace;

// Registering CellKind as a metatype lets it serve as a QTest data column.
Q_DECLARE_METATYPE(CellKind)

namespace {

// The old program's picture filter; ours keeps it and adds what Qt reads.
const char *const OldPictureEntries =
    "CompuServe GIF Image (*.gif)|*.gif|ANI Image (*.ani)|*.ani|PCX Image (*.pcx)|*.pcx|JPEG Image File "
    "(*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Enhanced Metafiles "
    "(*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";
// These are the nine patterns of OldPictureEntries in the same order. pictureFilter expects the
// "All" entry to begin with exactly these.
const char *const OldPicturePatterns = "*.gif;*.ani;*.pcx;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf";
// This is the filter expected when the chooser opens on a hyperlink cell.
const char *const AllFilesFilter = "All files (*.*)|*.*";

// The special columns every item table and the operation list get for these tests.
const char *const SpecialColumns = "PictureFile TEXT, Hyperlink_Memo TEXT, T_PICTURE_MEMO TEXT, NOTE_MEMO_2 MEMO";

// Runs fn on every modal window that comes up within the next moment (a dialog run
// by exec()); records the window titles.
class ModalWatch : public QObject {
public:
    // The timer belongs to the object, so polling stops when the watch is destroyed. It only fires
    // while an event loop runs. fn must close the window, otherwise the same window is recorded
    // again 10 ms later.
    explicit ModalWatch(std::function<void(QWidget *)> fn) : fn_(std::move(fn))
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                titles << w->windowTitle();
                fn_(w);
            }
        });
        timer_.start();
    }
    // Holds one title per tick that found an active modal widget, in order.
    QStringList titles;

private:
    std::function<void(QWidget *)> fn_;
    QTimer timer_;
};

// The events a real double click brings (press, release, press, double click,
// release), each click going to the widget under the point then: the first press may
// open the cell editor, which takes the second.
void doubleClickOn(QWidget *viewport, QPoint at)
{
    // The widget under the point is looked up again for each click, because the first press may
    // open the cell editor over the cell. The second click therefore goes to the editor.
    for (int click = 0; click < 2; ++click) {
        QWidget *w = viewport;
        QPoint local = at;
        if (QWidget *child = viewport->childAt(at)) {
            w = child;
            local = child->mapFrom(viewport, at);
        }
        QTest::mousePress(w, Qt::LeftButton, {}, local);
        if (click == 1) {
            // The double-click event is built and sent by hand between the second press and its
            // release, in the order the window system delivers them.
            QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &dbl);
        }
        QTest::mouseRelease(w, Qt::LeftButton, {}, local);
    }
}

// Compares the dataset's field names, not the header titles, without regard to case. Returns -1
// when the grid has no such field.
int columnOf(DBGrid *grid, const QString &field)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->datasetModel()->fieldName(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

} // namespace

class CellsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cellKinds_data();
    void cellKinds();
    void pictureFilter();
    void hyperlinkSplit_data();
    void hyperlinkSplit();
    void doubleClick_data();
    void doubleClick();
    void rightButton_data();
    void rightButton();
    void pictureWindow_data();
    void pictureWindow();

private:
    void start();
    // Shows the main window on the tab of grid and makes field of the first row the
    // current cell; returns the cell's centre.
    QPoint focusCell(DBGrid *grid, const QString &field);
    DBGrid *gridNamed(const QString &name) const;
    // Reads one field of table through the program's own connection, so it sees what was stored,
    // not what the grid shows.
    QVariant stored(const QString &table, const QString &field) const;
    // Writes a PNG of the given size filled with dark cyan into the home and returns its path. The
    // format is PNG whatever the name's extension.
    QString picture(const QString &name, const QSize &size) const;

    std::unique_ptr<TestProgram> program_;
};

void CellsTest::init()
{
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
}

void CellsTest::cleanup()
{
    program_.reset();
}

void CellsTest::start()
{
    TW::create(program_->home(), TW::All);
    const QString plan = program_->home() + QStringLiteral("Verodan.mdb");
    QString sql;
    // Three tables times four columns give twelve statements, run as one batch. One example is
    // "ALTER TABLE programs ADD COLUMN PictureFile TEXT;".
    for (const char *table : {"programs", "Process", "Setup"})
        for (const QString &column : QString::fromLatin1(SpecialColumns).split(QStringLiteral(", ")))
            sql += QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;").arg(QLatin1String(table), column);
    TW::exec(plan, sql);
    TW::addOperations(plan, 1, 1);
    QVERIFY(runStartup());
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
}

DBGrid *CellsTest::gridNamed(const QString &name) const
{
    return MainForm->findChild<DBGrid *>(name);
}

QPoint CellsTest::focusCell(DBGrid *grid, const QString &field)
{
    QTabWidget *tabs = mainChild<QTabWidget>("MainPageControl");
    // Switches to the tab that holds grid, so that the grid is shown and its visual rectangles
    // mean something.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(grid))
            tabs->setCurrentIndex(i);
    const int column = columnOf(grid, field);
    // An unknown field returns a null point, which the callers check.
    if (column < 0)
        return {};
    const QModelIndex index = grid->model()->index(0, column);
    grid->scrollTo(index);
    grid->setCurrentIndex(index);
    // The centre is in viewport coordinates, which is what the click helpers expect.
    return grid->visualRect(index).center();
}

QVariant CellsTest::stored(const QString &table, const QString &field) const
{
    return DataModule1->ADOConnection1.scalar(QStringLiteral("select [%1] from [%2]").arg(field, table));
}

QString CellsTest::picture(const QString &name, const QSize &size) const
{
    // The file lands directly in the home, so a name with spaces, such as "HYPERLINK part.png",
    // gives a path with spaces.
    const QString file = program_->home() + name;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(file, "PNG");
    return file;
}

// ---------------------------------------------------------------------------

void CellsTest::cellKinds_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<CellKind>("kind");
    // Names with more than one marker show which kind wins. t_hyperlink_picture and T_PICTURE_MEMO
    // are pictures, Hyperlink_Memo is a hyperlink, and an unmarked name is ordinary.
    QTest::newRow("PictureFile") << "PictureFile" << CellKind::Picture;
    QTest::newRow("Hyperlink_Memo") << "Hyperlink_Memo" << CellKind::Hyperlink;
    QTest::newRow("T_PICTURE_MEMO") << "T_PICTURE_MEMO" << CellKind::Picture;
    QTest::newRow("NOTE_MEMO_2") << "NOTE_MEMO_2" << CellKind::Memo;
    QTest::newRow("t_hyperlink_picture") << "t_hyperlink_picture" << CellKind::Picture;
    QTest::newRow("T_DESCRIPTION") << "T_DESCRIPTION" << CellKind::Ordinary;
}

void CellsTest::cellKinds()
{
    QFETCH(QString, field);
    QFETCH(CellKind, kind);
    QCOMPARE(cellKind(field), kind);
}

// The picture chooser offers what it always offered, and every format the picture
// window reads (PNG among them) under "All" and in an entry of its own.
void CellsTest::pictureFilter()
{
    // The filter is a run of label|pattern pairs, so it must split into an even number of parts.
    const QStringList parts = pictureFileFilter().split(QLatin1Char('|'));
    QVERIFY(parts.size() % 2 == 0);
    QVERIFY(parts[0].startsWith(QStringLiteral("All (") + QLatin1String(OldPicturePatterns)));
    const QStringList all = parts[1].split(QLatin1Char(';'));
    // The "All" pattern list must begin with the old nine patterns, in their old order.
    QCOMPARE(all.mid(0, 9).join(QLatin1Char(';')), QLatin1String(OldPicturePatterns));
    // The "All" label must list exactly the patterns of its own entry.
    QCOMPARE(parts[0], QStringLiteral("All (%1)").arg(parts[1]));
    // Parts 2 to 19 make up the nine old label and pattern pairs, unchanged.
    QCOMPARE(parts.mid(2, 18).join(QLatin1Char('|')), QLatin1String(OldPictureEntries));
    QStringList ownEntries;
    // Collects every pattern after the "All" entry, starting at index 3, the old entries' patterns
    // included.
    for (int i = 3; i < parts.size(); i += 2)
        ownEntries << parts[i];
    // Each format Qt can read, lower-cased to a "*.format" pattern, must appear in "All" and in
    // one of the entries after it.
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString pattern = QStringLiteral("*.") + QString::fromLatin1(format).toLower();
        QVERIFY2(all.contains(pattern), qPrintable(pattern));
        QVERIFY2(ownEntries.contains(pattern), qPrintable(pattern));
    }
    QVERIFY(all.contains(QStringLiteral("*.png")));
    QVERIFY(parts.contains(QStringLiteral("PNG Image (*.png)")));
}

void CellsTest::hyperlinkSplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("parameters");
    // What the desktop is asked for: a program with arguments, or a document.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("document");

    // An empty program column means the expected request is OpenDocument on the document column.
    // Here that is the file part, the .exe itself.
    QTest::newRow("program and quoted document") << R"(C:\tools\view.exe "C:\my part.pdf")"
                                                 << R"(C:\tools\view.exe)"
                                                 << R"("C:\my part.pdf")"
                                                 << "" << QStringList() << R"(C:\tools\view.exe)";
    QTest::newRow("quoted program") << R"("C:\my tools\view.exe" "x.pdf")"
                                    << R"(C:\my tools\view.exe)"
                                    << R"("x.pdf")"
                                    << "" << QStringList() << R"(C:\my tools\view.exe)";
    QTest::newRow("plain document") << R"(C:\doc\sheet.pdf)"
                                    << R"(C:\doc\sheet.pdf)"
                                    << ""
                                    << "" << QStringList() << R"(C:\doc\sheet.pdf)";
    // The file keeps its quotes; the desktop takes a quoted name as the name itself.
    QTest::newRow("quoted document") << R"("C:\my part.pdf")"
                                     << R"("C:\my part.pdf")"
                                     << ""
                                     << "" << QStringList() << R"(C:\my part.pdf)";
    // This is the only row expecting StartProgram. The quoted parameters become two arguments
    // without their quotes.
    QTest::newRow("program here") << R"(/bin/sh "-c" "exit 0")"
                                  << "/bin/sh"
                                  << R"("-c" "exit 0")"
                                  << "/bin/sh" << QStringList{"-c", "exit 0"} << "";
}

void CellsTest::hyperlinkSplit()
{
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(QString, parameters);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, document);

    QCOMPARE(splitHyperlink(text), (HyperlinkParts{file, parameters}));
    LaunchHyperlink(text);
    // Each call must record exactly one shell request.
    QCOMPARE(program_->launched.size(), 1);
    const ShellRequest &r = program_->launched.front();
    if (!program.isEmpty()) {
        QCOMPARE(r.kind, ShellRequest::Kind::StartProgram);
        QCOMPARE(r.program, program);
        QCOMPARE(r.arguments, arguments);
    } else {
        QCOMPARE(r.kind, ShellRequest::Kind::OpenDocument);
        // QFileInfo makes the document path absolute, resolving a path that is not absolute on
        // this system against the working directory.
        QCOMPARE(r.url, QUrl::fromLocalFile(QFileInfo(document).absoluteFilePath()));
    }
}

void CellsTest::doubleClick_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("filter");    // chooser expected ("" = none)
    QTest::addColumn<bool>("choose");       // the chooser is answered with a file
    QTest::addColumn<QString>("memoTitle"); // memo window expected ("" = none)

    // The expected picture filter is taken from the program's own function, so these rows follow
    // its exact text.
    const QString PictureFilter = pictureFileFilter();

    QTest::newRow("picture, chosen") << "TabGrid1"
                                     << "PictureFile"
                                     << "Process" << PictureFilter << true << "";
    QTest::newRow("picture, cancelled") << "TabGrid1"
                                        << "PictureFile"
                                        << "Process" << PictureFilter << false << "";
    QTest::newRow("picture memo") << "Grid1"
                                  << "T_PICTURE_MEMO"
                                  << "programs" << PictureFilter << true << "";
    QTest::newRow("hyperlink, chosen") << "TabGrid1"
                                       << "Hyperlink_Memo"
                                       << "Process" << AllFilesFilter << true << "";
    QTest::newRow("hyperlink, cancelled") << "Grid1"
                                          << "Hyperlink_Memo"
                                          << "programs" << AllFilesFilter << false << "";
    QTest::newRow("memo") << "TabGrid1"
                          << "NOTE_MEMO_2"
                          << "Process"
                          << "" << false << "Memo NOTE_MEMO_2";
    QTest::newRow("ordinary") << "TabGrid1"
                              << "T_DESCRIPTION"
                              << "Process"
                              << "" << false << "";
    // Setup rows expect no chooser and no memo window. For the picture row, choose only queues an
    // answer that is never used.
    QTest::newRow("setup memo") << "TabGrid3"
                                << "NOTE_MEMO_2"
                                << "Setup"
                                << "" << false << "";
    QTest::newRow("setup picture") << "TabGrid3"
                                   << "PictureFile"
                                   << "Setup"
                                   << "" << true << "";
}

void CellsTest::doubleClick()
{
    QFETCH(QString, grid);
    QFETCH(QString, field);
    QFETCH(QString, table);
    QFETCH(QString, filter);
    QFETCH(bool, choose);
    QFETCH(QString, memoTitle);

    start();
    DBGrid *g = gridNamed(grid);
    QVERIFY(g);
    const QPoint cell = focusCell(g, field);
    QVERIFY(!cell.isNull());
    const QVariant before = stored(table, field);
    // The picture is written for every row, even when the chooser is cancelled or never opens.
    const QString chosen = picture(QStringLiteral("chosen.png"), QSize(4, 4));
    // Queues the answer for the chooser: the picture's path as text, or Cancel.
    if (choose)
        program_->prompts.pushText(chosen);
    else
        program_->prompts.push(Prompter::Button::Cancel);

    // Every modal window is accepted, which closes the memo window after its title has been
    // recorded.
    ModalWatch modal([](QWidget *w) { static_cast<QDialog *>(w)->accept(); });
    doubleClickOn(g->viewport(), cell);
    // The wait lets the watch's timer and the posted events run after the clicks.
    QTest::qWait(50);

    QStringList filters;
    for (const Prompter::Prompt &p : program_->prompts.prompts())
        filters << p.filter;
    // Collects one filter per prompt asked, so the list holds either the single expected filter or
    // nothing.
    QCOMPARE(filters, filter.isEmpty() ? QStringList() : QStringList{filter});
    QCOMPARE(modal.titles, memoTitle.isEmpty() ? QStringList() : QStringList{memoTitle});
    if (!memoTitle.isEmpty())
        QCOMPARE(MemoBox->boundField(), field);
    // A chosen file is stored at once; otherwise the row is not even put into edit mode.
    QCOMPARE(stored(table, field), (!filter.isEmpty() && choose) ? QVariant(chosen) : before);
    if (memoTitle.isEmpty())
        QCOMPARE(g->dataset()->state(), DatasetState::Browse);
}

void CellsTest::rightButton_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value"); // "<pic>": a picture file that exists
    QTest::addColumn<bool>("editing");  // the grid has the keyboard: the always-open editor covers the cell
    QTest::addColumn<QString>("shown"); // title of the window shown, or ""
    QTest::addColumn<bool>("launches");
    QTest::addColumn<QString>("message"); // start of the message shown, or ""

    QTest::newRow("picture") << "TabGrid1"
                             << "PictureFile"
                             << "<pic>" << false << "Image" << false << "";
    QTest::newRow("picture named HYPERLINK") << "Grid1"
                                             << "T_PICTURE_MEMO"
                                             << "<pic>" << false << "Image" << false << "";
    QTest::newRow("missing picture") << "TabGrid1"
                                     << "PictureFile"
                                     << "/no/such/file.jpg" << false << "" << false
                                     << "Cannot show the picture /no/such/file.jpg: ";
    // An empty picture value must show neither a window nor a message.
    QTest::newRow("empty picture") << "TabGrid1"
                                   << "PictureFile"
                                   << "" << false << "" << false << "";
    QTest::newRow("hyperlink") << "Grid1"
                               << "Hyperlink_Memo"
                               << "/bin/sh \"-c\" \"exit 0\"" << false << "" << true << "";
    QTest::newRow("memo") << "TabGrid1"
                          << "NOTE_MEMO_2"
                          << "text" << false << "" << false << "";
    // A picture in the Setup grid opens no window, unlike the same field in TabGrid1.
    QTest::newRow("setup picture") << "TabGrid3"
                                   << "PictureFile"
                                   << "<pic>" << false << "" << false << "";
    QTest::newRow("picture, in its editor") << "TabGrid1"
                                            << "PictureFile"
                                            << "<pic>" << true << "Image" << false << "";
    QTest::newRow("hyperlink, in its editor") << "Grid1"
                                              << "Hyperlink_Memo"
                                              << "/bin/sh \"-c\" \"exit 0\"" << true << "" << true << "";
}

void CellsTest::rightButton()
{
    QFETCH(QString, grid);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, editing);
    QFETCH(QString, shown);
    QFETCH(bool, launches);
    QFETCH(QString, message);

    start();
    // "<pic>" becomes a 40×20 PNG whose name holds a space and the word HYPERLINK. The other
    // values are stored as given.
    const QString file =
        value == QLatin1String("<pic>") ? picture(QStringLiteral("HYPERLINK part.png"), QSize(40, 20)) : value;
    DBGrid *g = gridNamed(grid);
    Dataset *ds = g->dataset();
    // The value is posted through the dataset before the cell is focused.
    ds->setValue(field, file);
    ds->post();
    const QPoint cell = focusCell(g, field);

    QSize pictureSize;
    // Records the size of the picture the Image window holds before accepting it.
    ModalWatch modal([&pictureSize](QWidget *w) {
        if (auto *image = qobject_cast<TSingleImage *>(w))
            pictureSize = image->Image1->picture().size();
        static_cast<QDialog *>(w)->accept();
    });
    // The press and release go to whatever covers the cell, as the mouse's would,
    // and the press brings the context-menu event the window system sends.
    QWidget *target = g->viewport();
    // In the editing rows, EditAlways must be on. Once the grid has focus, the editor must appear
    // and be the widget under the cell's centre.
    if (editing) {
        QVERIFY(MainForm->EditAlways);
        g->setFocus();
        QTRY_VERIFY(g->cellEditor());
        target = g->viewport()->childAt(cell);
        QCOMPARE(target, g->cellEditor());
    }
    const QPoint at = target->mapFrom(g->viewport(), cell);
    QTest::mousePress(target, Qt::RightButton, {}, at);
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QCoreApplication::sendEvent(target, &menuAsked);
    QTest::mouseRelease(target, Qt::RightButton, {}, at);
    QTest::qWait(50);
    // No menu of the cell editor: at most the grid's own.
    QWidget *popup = QApplication::activePopupWidget();
    // Any popup still open after the click may only be the grid's GridPopup menu.
    QVERIFY2(!popup || popup == mainChild<QMenu>("GridPopup"), popup ? qPrintable(popup->objectName()) : "");

    QCOMPARE(modal.titles, shown.isEmpty() ? QStringList() : QStringList{shown});
    if (!shown.isEmpty())
        QCOMPARE(pictureSize, QSize(40, 20));
    QCOMPARE(program_->launched.size(), launches ? 1 : 0);
    if (launches)
        QCOMPARE(program_->launched.front().arguments, (QStringList{"-c", "exit 0"}));
    // Only prompts of kind Message are checked. The "missing picture" row expects exactly one,
    // starting with the given text.
    const QStringList messages = program_->prompts.texts(Prompter::Kind::Message);
    if (message.isEmpty()) {
        QCOMPARE(messages, QStringList());
    } else {
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.front().startsWith(message), qPrintable(messages.front()));
    }
    // The item grids' pop-up menu comes after the action.
    QCOMPARE(mainChild<QMenu>("GridPopup")->isVisible(), grid != QLatin1String("Grid1"));
    // The menu is hidden so that it does not stay open after the test.
    mainChild<QMenu>("GridPopup")->hide();
}

void CellsTest::pictureWindow_data()
{
    QTest::addColumn<QString>("content"); // "" = no file at all
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << ""
                             << "File not found";
    QTest::newRow("not a picture") << "plain text"
                                   << "Unsupported image format";
}

void CellsTest::pictureWindow()
{
    QFETCH(QString, content);
    QFETCH(QString, reason);

    TSingleImage window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Image"));
    QCOMPARE(window.minimumSize(), QSize(200, 150));

    // Scaled to fit, proportions kept.
    window.loadPicture(picture(QStringLiteral("wide.png"), QSize(400, 100)));
    window.Image1->resize(200, 200);
    // A 400×100 picture in a 200×200 area scales by 0.5 to 200×50 and is centred vertically: y =
    // (200 − 50) / 2 = 75.
    QCOMPARE(window.Image1->pictureRect(), QRect(0, 75, 200, 50));

    const QString file = program_->home() + QStringLiteral("broken.jpg");
    // An empty content writes no file, which gives the "File not found" case.
    if (!content.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
    }
    // loadPicture must throw a std::exception whose text names the file and the reason. Returning
    // normally fails the test.
    try {
        window.loadPicture(file);
        QFAIL("no error");
    } catch (const std::exception &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot show the picture %1: %2").arg(file, reason));
    }
    // The picture shown before stays.
    QCOMPARE(window.Image1->picture().size(), QSize(400, 100));
}

QTEST_MAIN(CellsTest)
#include "tst_cells.moc"
