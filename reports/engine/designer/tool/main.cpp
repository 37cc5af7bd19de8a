// verodan-report-designer: the report designer on its own, on one report file. With
// --screenshot it draws its window into a PNG instead of waiting for a user. The
// desktop opens ".qr2" files with it.
#include "reports/engine/designer/designercanvas.h"
#include "reports/engine/designer/designerdocument.h"
#include "reports/engine/designer/reportdesigner.h"

#include <QApplication>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <csignal>

using namespace report::designer;

namespace {

int usage()
{
    QTextStream(stderr)
        << "usage: verodan-report-designer FILE.qr2 [--source NAME=FIELD,FIELD...]... [--screenshot OUT.png]\n"
           "  --source      a data source the report may use, with its field names (repeatable)\n"
           "  --screenshot  writes a picture of the window and ends (no user needed)\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // A write past the process's file size limit fails with EFBIG and is reported like
    // a full disk; the default action of SIGXFSZ would end the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return usage();
    QList<SourceFields> sources;
    QString screenshot;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--source") && i + 1 < args.size()) {
            const QString arg = args[++i];
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            if (eq <= 0)
                return usage();
            sources << SourceFields{arg.left(eq), arg.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)};
        } else if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) {
            screenshot = args[++i];
        } else {
            return usage();
        }
    }

    ReportDesigner designer;
    designer.setDataSources(sources);
    if (!designer.openFile(args.first()) && !screenshot.isEmpty())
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
