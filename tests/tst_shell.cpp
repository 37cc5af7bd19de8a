/*
 * Checks the shell layer with Qt Test: the prompter that all questions go through, the guard that
 * turns exceptions into shown messages, the splash screen's steps, the conversion of chooser
 * filters and the colour themes. A ScriptedPrompter installed through PrompterScope answers from
 * its queue and records every prompt, so a test reads back what would have been shown, and cleanup
 * resets the global prompter after each test. StderrCapture points file descriptor 2 at a
 * temporary file so the log line each prompt writes can be compared. The theme tests change the
 * application's global style and palette, and the contrast test returns to the default theme after
 * each row.
 */
#include "data/errors.h"
#include "reports/engine/designer/filefilter.h"
#include "shell/configfile.h"
#include "shell/errorhandler.h"
#include "shell/prompter.h"
#include "shell/startupform.h"
#include "shell/theme.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QTemporaryFile>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

namespace {

// Collects what is written to stderr while it lives.
class StderrCapture {
public:
    // Flushes stdio first so text buffered before the swap still reaches the real stderr, then
    // keeps a duplicate of descriptor 2 and points 2 at the temporary file; the file is opened
    // first so handle() is a valid descriptor.
    StderrCapture()
    {
        file_.open();
        std::fflush(stderr);
        saved_ = dup(2);
        dup2(file_.handle(), 2);
    }
    // Restores on destruction too, so a test that fails before calling text() still gets its
    // stderr back.
    ~StderrCapture() { restore(); }
    QByteArray text()
    {
        // Restoring before reading flushes what was written and stops the capture, so the file
        // holds exactly the output of the capture's life.
        restore();
        // After writing, the position sits at the end of the file, so it rewinds before reading
        // everything.
        file_.seek(0);
        return file_.readAll();
    }

private:
    void restore()
    {
        // saved_ is -1 once restored, which makes the second call, from the destructor after
        // text(), do nothing.
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        // Points descriptor 2 back at the saved copy, then closes the copy so no descriptor is
        // left open.
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

// Throws a DatabaseError from inside event delivery for QEvent::User only, so a test can see what
// happens to an exception escaping an event handler; every other event takes the normal path.
class Thrower : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw DatabaseError(QStringLiteral("no such table: Tools"));
        return QObject::event(e);
    }
};

} // namespace

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void scriptedPrompterAnswersAndRecords();
    void dialogsNeverBlockWithoutDisplay_data();
    void dialogsNeverBlockWithoutDisplay();
    void everyPromptIsLogged();
    void chooserFilters_data();
    void chooserFilters();
    void guardShowsErrorsAndGoesOn_data();
    void guardShowsErrorsAndGoesOn();
    void guardedSlotCatches();
    void notifyIsTheLastLine();
    void splashSteps();
    void themes();
    void textKeepsContrast_data();
    void textKeepsContrast();
};

// Resets the global prompter after every test, so a scripted prompter destroyed at a test's end is
// not left installed and dialogsNeverBlockWithoutDisplay reaches the dialog prompter.
void ShellTest::cleanup()
{
    setPrompter(nullptr);
}

void ShellTest::scriptedPrompterAnswersAndRecords()
{
    // Queued answers are used in order by the prompts that take one: No goes to yesNoCancel,
    // Cancel makes okCancel return false, and the two texts go to the input and the file chooser.
    ScriptedPrompter script;
    PrompterScope scope(script);
    script.push(Prompter::Button::No);
    script.push(Prompter::Button::Cancel);
    script.pushText(QStringLiteral("PN-77"));
    script.pushText(QStringLiteral("/tmp/picture.gif"));

    prompter().message(QStringLiteral("Plain")); // takes no scripted answer
    QCOMPARE(prompter().yesNoCancel(QStringLiteral("Save?")), Prompter::Button::No);
    QCOMPARE(prompter().okCancel(QStringLiteral("Delete Tools item?")), false);
    QString text = QStringLiteral("old");
    QVERIFY(prompter().inputText(QStringLiteral("Copy"), QStringLiteral("Part Number"), text));
    QCOMPARE(text, QStringLiteral("PN-77"));
    QCOMPARE(prompter().openFileName(QStringLiteral("Picture"), QStringLiteral("All (*.gif)|*.gif")),
             QStringLiteral("/tmp/picture.gif"));
    // Queue empty: the default answer.
    QCOMPARE(prompter().yesNo(QStringLiteral("Sure?"), {}, Prompter::Button::No), Prompter::Button::No);

    // Every prompt is recorded, also the message and the last one answered by its default, so six
    // calls give six texts; the input prompt records its caption and the starting value it was
    // handed.
    QCOMPARE(script.texts(), QStringList({"Plain", "Save?", "Delete Tools item?", "Part Number", "Picture", "Sure?"}));
    QCOMPARE(script.prompts()[2].kind, Prompter::Kind::OkCancel);
    QCOMPARE(script.prompts()[3].caption, QStringLiteral("Copy"));
    QCOMPARE(script.prompts()[3].value, QStringLiteral("old"));
    QCOMPARE(script.texts(Prompter::Kind::Message), QStringList{"Plain"});
    // All four queued replies were used, none is left over.
    QCOMPARE(script.pendingReplies(), size_t(0));
}

void ShellTest::dialogsNeverBlockWithoutDisplay_data()
{
    // The enums are stored as ints in the data table; each row gives kind, default button, the
    // button expected back and the text expected back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("text");
    using K = Prompter::Kind;
    using B = Prompter::Button;
    // Without a display the question kinds return their default button, the input returns its
    // starting value, and the three choosers return Cancel whatever the default is.
    QTest::newRow("message") << int(K::Message) << int(B::Ok) << int(B::Ok) << "";
    QTest::newRow("yes/no/cancel, default no") << int(K::YesNoCancel) << int(B::No) << int(B::No) << "";
    QTest::newRow("yes/no, default yes") << int(K::YesNo) << int(B::Yes) << int(B::Yes) << "";
    QTest::newRow("ok/cancel") << int(K::OkCancel) << int(B::Ok) << int(B::Ok) << "";
    QTest::newRow("input keeps its text") << int(K::Input) << int(B::Ok) << int(B::Ok) << "start";
    QTest::newRow("file chooser cancels") << int(K::OpenFile) << int(B::Ok) << int(B::Cancel) << "";
    QTest::newRow("folder chooser cancels") << int(K::Folder) << int(B::Ok) << int(B::Cancel) << "";
    QTest::newRow("colour chooser cancels") << int(K::Color) << int(B::Ok) << int(B::Cancel) << "";
}

void ShellTest::dialogsNeverBlockWithoutDisplay()
{
    QFETCH(int, kind);
    QFETCH(int, defaultButton);
    QFETCH(int, expected);
    QFETCH(QString, text);
    // The test needs a run without a display; otherwise real dialogs would open and wait for a
    // user.
    QVERIFY(DialogPrompter::headless());
    // The starting value "start" comes back only on the Input row; every other kind returns an
    // empty text.
    const Prompter::Reply r = prompter().ask({Prompter::Kind(kind),
                                              QStringLiteral("Caption"),
                                              QStringLiteral("Question"),
                                              QStringLiteral("start"),
                                              {},
                                              Prompter::Button(defaultButton)});
    QCOMPARE(int(r.button), expected);
    QCOMPARE(r.text, text);
}

void ShellTest::everyPromptIsLogged()
{
    ScriptedPrompter script;
    PrompterScope scope(script);
    // Capture starts after the script is installed and before both prompts, so the file holds
    // exactly their two log lines.
    StderrCapture capture;
    prompter().message(QStringLiteral("Can't find Database /x/Verodan.mdb\nEnter Path in Settings or INI file"));
    prompter().okCancel(QStringLiteral("Delete Tools item?"), QStringLiteral("Confirm"));
    const QList<QByteArray> lines = capture.text().split('\n');
    QCOMPARE(lines.size(), 3); // two lines and the final line break
    // The newline inside the message is written as a backslash and an n, so each prompt stays on
    // one line; the kind is shown in brackets, and the okCancel caption goes before its text.
    QCOMPARE(lines[0],
             QByteArray("verodan: [Message] Can't find Database /x/Verodan.mdb\\nEnter Path in Settings or INI file"));
    QCOMPARE(lines[1], QByteArray("verodan: [OkCancel] Confirm: Delete Tools item?"));
}

// The old "Title|*.a;*.b" chooser form of the program and of the report designer, as
// Qt's dialogs take it.
void ShellTest::chooserFilters_data()
{
    // Each entry is a title followed by its patterns, joined by '|', with ';' between patterns,
    // and entries follow one another with '|' too; Qt's dialogs take "Title (p1 p2)" entries
    // joined by ";;".
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("report files") << "Reports|*.QR2"
                                  << "Reports (*.QR2)";
    QTest::newRow("designer images") << "Images|*.png;*.jpg;*.jpeg;*.bmp;*.gif"
                                     << "Images (*.png *.jpg *.jpeg *.bmp *.gif)";
    // A title that already ends in its own pattern list is kept as it stands instead of getting
    // the list twice; "(old)" holds no pattern, so the list is still appended.
    QTest::newRow("title shows its pattern") << "All files (*.*)|*.*"
                                             << "All files (*.*)";
    QTest::newRow("title shows its patterns") << "All (*.gif;*.jpg)|*.gif;*.jpg|JPEG Image File (*.jpg)|*.jpg"
                                              << "All (*.gif *.jpg);;JPEG Image File (*.jpg)";
    QTest::newRow("brackets without patterns stay") << "Notes (old)|*.txt"
                                                    << "Notes (old) (*.txt)";
    QTest::newRow("two entries") << "Reports|*.QR2|All files (*.*)|*.*"
                                 << "Reports (*.QR2);;All files (*.*)";
    // Without any '|' the whole string is a pattern list and only the separators change.
    QTest::newRow("patterns only") << "*.txt"
                                   << "*.txt";
    QTest::newRow("patterns only, several") << "*.gif;*.jpg"
                                            << "*.gif *.jpg";
    // A last title with no patterns after it is dropped.
    QTest::newRow("title without patterns dropped") << "Reports|*.QR2|Text"
                                                    << "Reports (*.QR2)";
}

void ShellTest::chooserFilters()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    // For "Images|*.png;*.jpg" the title Images gets "(*.png *.jpg)" appended; a second entry
    // would follow after ";;".
    QCOMPARE(report::designer::qtFilter(filter), expected);
}

void ShellTest::guardShowsErrorsAndGoesOn_data()
{
    // which picks what the guarded body throws, with 3 meaning nothing; text is the one message
    // expected, empty for none.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("text");
    QTest::newRow("database error") << 0 << "no such column: P_GONE";
    QTest::newRow("standard exception") << 1 << "bad step";
    QTest::newRow("anything else") << 2 << "Unknown error";
    QTest::newRow("nothing thrown") << 3 << "";
    // Non-ASCII characters in the messages check that the text reaches the prompter unchanged.
    QTest::newRow("configuration not written") << 4 << "Unable to write to /tmp/Prüfung/tarnel.ini";
    QTest::newRow("any error of the program") << 5 << "Cannot show the picture Bohrer ø8.png";
}

void ShellTest::guardShowsErrorsAndGoesOn()
{
    QFETCH(int, which);
    QFETCH(QString, text);
    ScriptedPrompter script;
    PrompterScope scope(script);
    bool after = false;
    // guard returns true only when the body ran to its end; a throw stops the body before after is
    // set and shows the exception's text once, "Unknown error" for a thrown type with no text such
    // as int.
    const bool ok = guard([&] {
        if (which == 0)
            throw DatabaseError(QStringLiteral("no such column: P_GONE"));
        if (which == 1)
            throw std::runtime_error("bad step");
        if (which == 2)
            throw 42;
        if (which == 4)
            throw ConfigWriteError(QStringLiteral("Unable to write to /tmp/Prüfung/tarnel.ini"));
        if (which == 5)
            throw VerodanError(QStringLiteral("Cannot show the picture Bohrer ø8.png"));
        after = true;
    });
    QCOMPARE(ok, which == 3);
    QCOMPARE(after, which == 3);
    // With nothing thrown no prompt is recorded at all.
    QCOMPARE(script.texts(), text.isEmpty() ? QStringList() : QStringList{text});
}

void ShellTest::guardedSlotCatches()
{
    ScriptedPrompter script;
    PrompterScope scope(script);
    QAction action(nullptr);
    int calls = 0;
    // A body may leave out the signal's arguments ...
    QObject::connect(&action, &QAction::triggered, &action, guarded([&] {
        ++calls;
        throw DatabaseError(QStringLiteral("locked"));
    }));
    // ... or take them.
    QString seen;
    QObject::connect(&action, &QObject::objectNameChanged, &action, guarded([&](const QString &name) { seen = name; }));
    // Both connections run at once in the emitting call: trigger runs the first slot once, and
    // setObjectName emits objectNameChanged with "t".
    action.trigger();
    action.setObjectName(QStringLiteral("t"));
    QCOMPARE(calls, 1);
    QCOMPARE(seen, QStringLiteral("t"));
    // Only the first slot throws, so there is exactly one message.
    QCOMPARE(script.texts(), QStringList{"locked"});
}

void ShellTest::notifyIsTheLastLine()
{
    ScriptedPrompter script;
    PrompterScope scope(script);
    Thrower thrower;
    QEvent event(QEvent::User);
    // sendEvent goes through the application object's event delivery, which the test expects to
    // catch the exception, show its text and report the event as not handled.
    QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
    QCOMPARE(script.texts(), QStringList{"no such table: Tools"});
}

void ShellTest::splashSteps()
{
    // ShowStartupStep looks at the global StartupForm pointer and does nothing while it is null.
    ShowStartupStep(QStringLiteral("before")); // no splash: nothing happens
    StartupForm = new TStartupForm;
    StartupForm->show();
    // The form's size, frameless window, labels and progress range are expected exactly as listed,
    // with the bar at 0 and no step text before the first step.
    QCOMPARE(StartupForm->size(), QSize(434, 260));
    QVERIFY(StartupForm->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(StartupForm->TitleLabel->text(), QStringLiteral("Verodan Database"));
    QCOMPARE(StartupForm->LoadingLabel->text(), QStringLiteral("Loading..."));
    QCOMPARE(StartupForm->VersionLabel->text(), QStringLiteral("ver ") + QStringLiteral(VERODAN_VERSION));
    QCOMPARE(StartupForm->ProgressBar1->maximum(), 72);
    QCOMPARE(StartupForm->ProgressBar1->value(), 0);
    QCOMPARE(StartupForm->StepLabel->text(), QString());

    // Each step moves the bar on by one and shows its text: two steps give 2 and the second text.
    ShowStartupStep(QStringLiteral("Data Module"));
    ShowStartupStep(QStringLiteral("Main Form"));
    QCOMPARE(StartupForm->ProgressBar1->value(), 2);
    QCOMPARE(StartupForm->StepLabel->text(), QStringLiteral("Main Form"));
    // A hundred more steps stop at the maximum, 72, instead of running past the bar's range.
    for (int i = 0; i < 100; ++i)
        ShowStartupStep(QString());
    QCOMPARE(StartupForm->ProgressBar1->value(), 72);

    // delete does not clear the global pointer, so it is reset here and the last call sees no
    // form.
    delete StartupForm;
    StartupForm = nullptr;
    ShowStartupStep(QStringLiteral("after")); // gone: nothing happens
}

void ShellTest::themes()
{
    // Kept to show that theme -1 touches neither the style nor the palette.
    const QString before = QApplication::style()->name();
    const QColor window = QApplication::palette().color(QPalette::Window);
    applyTheme(-1, 0, 0); // the default style stays, the palette too
    QCOMPARE(QApplication::style()->name(), before);
    QCOMPARE(QApplication::palette().color(QPalette::Window), window);

    // Themes are picked by index into themeNames(), so Fusion's index is looked up instead of
    // assumed.
    const int fusion = themeNames().indexOf(QStringLiteral("Fusion"));
    QVERIFY(fusion >= 0);
    applyTheme(fusion, 0, 0);
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    // The reference is the style's standard highlight, to which hue and brightness are then
    // applied.
    const QColor highlight = QApplication::style()->standardPalette().color(QPalette::Highlight);

    applyTheme(fusion, 120, 0);
    // A hue of 120 turns the highlight by 120 degrees modulo 360: a standard hue of 300 would
    // become 60.
    QCOMPARE(QApplication::palette().color(QPalette::Highlight).hslHue(), (highlight.hslHue() + 120) % 360);
    applyTheme(fusion, 0, 40);
    // A positive brightness makes the highlight lighter than the standard one.
    QVERIFY(QApplication::palette().color(QPalette::Highlight).lightness() > highlight.lightness());
    // themeNames().size() is one past the last index, so the Fusion style set before must stay.
    applyTheme(themeNames().size(), 0, 0); // out of range: style unchanged
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
}

void ShellTest::textKeepsContrast_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("brightness");
    const int fusion = int(themeNames().indexOf(QStringLiteral("Fusion")));
    // Three themes, two hues and seven brightnesses give 42 rows, including both ends of the
    // brightness range.
    for (const auto &[name, theme] : {std::pair{"light", LightTheme}, {"dark", DarkTheme}, {"fusion", fusion}})
        for (int hue : {0, 150})
            for (int brightness : {-255, -100, -30, 0, 30, 100, 255})
                QTest::addRow("%s hue %d brightness %d", name, hue, brightness) << theme << hue << brightness;
}

// Whatever the sliders say, every text stays readable on what it is drawn on.
void ShellTest::textKeepsContrast()
{
    QFETCH(int, theme);
    QFETCH(int, hue);
    QFETCH(int, brightness);
    applyTheme(theme, hue, brightness);
    const QPalette palette = QApplication::palette();
    // Each text role is measured against the background it is drawn on, and 4.5 is the lowest
    // ratio accepted; the failure message names both roles and the ratio.
    for (const TextOnBackground &pair : textRoles()) {
        const double ratio = contrastRatio(palette.color(pair.text), palette.color(pair.background));
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QStringLiteral("role %1 on %2: %3").arg(pair.text).arg(pair.background).arg(ratio)));
    }
    // The dark theme must stay dark while brightness does not raise it: window lightness below 80.
    if (theme == DarkTheme && brightness <= 0)
        QVERIFY(palette.color(QPalette::Window).lightness() < 80);
    // Back to the default theme so the next row or test starts from the same palette.
    applyTheme(-1, 0, 0);
}

int main(int argc, char **argv)
{
    // The tests run under the program's own application object, whose event delivery
    // notifyIsTheLastLine depends on.
    VerodanApplication app(argc, argv);
    ShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell.moc"
