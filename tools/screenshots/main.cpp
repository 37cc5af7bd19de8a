// verodan-screenshots OUT_DIR: the pictures of the README and the user guide, taken
// from the real windows on a fresh demo workspace, without a display. Run by the
// "screenshots" build target; every picture in docs/images that shows a window comes
// from here.
#include "app/mainform.h"
#include "app/startup.h"
#include "library/librarywindow.h"
#include "reports/engine/designer/reportdesigner.h"
#include "reports/reportrun.h"
#include "settings/settingsform.h"
#include "shell/errorhandler.h"
#include "shell/prompter.h"
#include "tools/demodata.h"

#include <QDir>
#include <QImage>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <QWidget>

namespace {

QString outputFolder;
bool failed = false;

// Small files: a window picture has few colours, so a palette of 256 keeps it
// looking the same at a quarter of the size; and the largest zlib level.
void save(QWidget *window, const QString &name)
{
    window->show();
    // Let the layout passes and the grids' deferred painting run.
    QTest::qWait(300);
    const QImage image = window->grab()
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32)
                             .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    const QString file = QDir(outputFolder).filePath(name);
    if (!image.save(file, "PNG", 0)) {
        QTextStream(stderr) << file << " cannot be written\n";
        failed = true;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        QTextStream(stderr) << "usage: verodan-screenshots OUT_DIR\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    VerodanApplication app(argc, argv);
    outputFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(outputFolder);

    // The pictures show the workspace's path (title and status bars): a stable,
    // readable folder rather than a random temporary name. It is made afresh.
    const QString workspacePath = QDir::tempPath() + QStringLiteral("/Verodan Demo");
    QDir(workspacePath).removeRecursively();
    if (!QDir().mkpath(workspacePath))
        return 1;
    struct RemoveAtEnd {
        QString path;
        ~RemoveAtEnd() { QDir(path).removeRecursively(); }
    } removeAtEnd{workspacePath};
    verodan::dbtool::createDemoWorkspace(workspacePath, false);
    qputenv("VERODAN_HOME", QFile::encodeName(workspacePath));
    // Reports are listed from the folder the program starts in.
    QDir::setCurrent(workspacePath);
    ScriptedPrompter prompts;
    PrompterScope scope(prompts);
    if (!runStartup()) {
        QTextStream(stderr) << "the program did not start on the demo workspace\n";
        return 1;
    }

    MainForm->resize(1280, 800);
    save(MainForm, QStringLiteral("main-window.png"));
    auto *tabs = MainForm->findChild<QTabWidget *>(QStringLiteral("MainPageControl"));
    if (!tabs)
        return 1;
    tabs->setCurrentIndex(4); // Tools
    save(tabs, QStringLiteral("item-tab.png"));
    tabs->setCurrentIndex(0);

    ToolLibrary->resize(1100, 640);
    save(ToolLibrary, QStringLiteral("tool-library.png"));
    ToolLibrary->hide();

    Settings->resize(1000, 700);
    save(Settings, QStringLiteral("settings.png"));
    Settings->hide();

    // The designer as Edit Report opens it.
    report::designer::ReportDesigner designer;
    QList<report::designer::SourceFields> sources;
    for (const auto &[name, fields] : reportSourceFields())
        sources.append({name, fields});
    designer.setDataSources(sources);
    designer.setEnvironment([] { return reportEnvironment(); });
    if (!designer.openFile(QDir(workspacePath).filePath(QStringLiteral("OperationSheet.qr2"))))
        failed = true;
    designer.resize(1280, 800);
    designer.show();
    save(&designer, QStringLiteral("report-designer.png"));
    designer.hide();

    destroyApplicationObjects();
    for (const QString &text : prompts.texts())
        QTextStream(stderr) << "asked: " << text << '\n';
    return failed ? 1 : 0;
}
