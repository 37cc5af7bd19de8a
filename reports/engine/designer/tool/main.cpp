// verodan-report-designer: the report designer on its own, on one report file. With
// --screenshot it draws its window into a PNG instead of waiting for a user. The
// desktop opens ".qr2" files with it.
#include "reports/engine/designer/designercanvas.h"
#include "reports/engine/designer/designerdocument.h"
#include "reports/engine/designer/reportdesigner.h"
#include "reports/engine/commandline.h"
#include "reports/engine/translations.h"

#include <QApplication>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <csignal>

using namespace report::designer;

namespace {

const char usageText[] = "Usage: verodan-report-designer FILE.qr2 [--source NAME=FIELD,FIELD...]... [--screenshot OUT.png]\n"
                         "\n"
                         "Opens the report file in the report designer; the desktop opens \".qr2\" files\n"
                         "with it.\n";

int usage()
{
    QTextStream(stderr) << usageText << "Run \"verodan-report-designer --help\" for the options.\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // A write past the process's file size limit fails with EFBIG and is reported like
    // a full disk; the default action of SIGXFSZ would end the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    CommandLine commandLine(QStringLiteral("verodan-report-designer"), QString::fromLatin1(usageText));
    commandLine.addOption({QStringLiteral("source"),
                           QStringLiteral("A data source the report may use, with its field names (repeatable)."),
                           QStringLiteral("NAME=FIELD,FIELD...")});
    commandLine.addOption({QStringLiteral("screenshot"),
                           QStringLiteral("Writes a picture of the window to OUT.png and ends (no user needed)."),
                           QStringLiteral("OUT.png")});
    commandLine.acceptQtOptions();
    if (const int exitCode = commandLine.parse(argc, argv); exitCode >= 0)
        return exitCode;
    const QCommandLineParser &options = commandLine.parser();
    const QStringList files = options.positionalArguments();
    if (files.size() != 1)
        return usage();
    QList<SourceFields> sources;
    for (const QString &arg : options.values(QStringLiteral("source"))) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            QTextStream(stderr) << "verodan-report-designer: --source needs NAME=FIELD,FIELD..., got \"" << arg
                                << "\"\n";
            return 2;
        }
        sources << SourceFields{arg.left(eq), arg.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)};
    }
    const QString screenshot = options.value(QStringLiteral("screenshot"));
    QApplication app(argc, argv);
    installTranslations();

    ReportDesigner designer;
    designer.setDataSources(sources);
    if (!designer.openFile(files.first()) && !screenshot.isEmpty())
        return 1;
    if (screenshot.isEmpty()) {
        designer.exec();
        return 0;
    }

    // A data field of the detail band selected, so the picture shows its properties.
    designer.resize(1360, 860);
    designer.show();
    const BandRef detail{report::BandKind::Detail};
    if (const report::Band *b = findBand(designer.document()->report(), detail); b && b->elements.size() > 3)
        designer.canvas()->selectElements({{detail, 1}, {detail, 3}});
    QTimer::singleShot(200, &app, [&] {
        const bool ok = designer.grab().save(screenshot);
        if (!ok)
            QTextStream(stderr) << screenshot << " cannot be written\n";
        app.exit(ok ? 0 : 1);
    });
    return app.exec();
}
