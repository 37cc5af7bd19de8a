// verodan-mdhtml: a Markdown page of docs/ as the HTML page shipped with the program
// (the user guide), so the two never differ. Qt's own Markdown reader keeps the build
// free of another tool.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: verodan-mdhtml IN.md OUT.html\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFile in(QFile::decodeName(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "verodan-mdhtml: %s: %s\n", argv[1], qPrintable(in.errorString()));
        return 1;
    }
    const QString markdown = QString::fromUtf8(in.readAll());
    QTextDocument doc;
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    // The page's title is its first heading.
    const QRegularExpressionMatch heading =
        QRegularExpression(QStringLiteral("^# (.+)$"), QRegularExpression::MultilineOption).match(markdown);
    doc.setMetaInformation(QTextDocument::DocumentTitle, heading.hasMatch() ? heading.captured(1) : QString());
    QString html = doc.toHtml();
    // Links between the Markdown pages lead to their HTML versions.
    html.replace(QRegularExpression(QStringLiteral("href=\"([^\":]+)\\.md(#[^\"]*)?\"")),
                 QStringLiteral("href=\"\\1.html\\2\""));
    // Readable in a browser: the browser's own font, a column of text, room above the
    // headings, pictures no wider than the window. The body's style is the font of
    // the machine that built the page.
    html.replace(QRegularExpression(QStringLiteral("<body style=\"[^\"]*\">")), QStringLiteral("<body>"));
    html.replace(QStringLiteral("</head>"),
                 QStringLiteral("<style>body { font-family: sans-serif; max-width: 60em; margin: 1em auto;"
                                " padding: 0 1em; line-height: 1.4; }"
                                " h2 { margin-top: 1.2em !important; }"
                                " img { max-width: 100%; height: auto; }</style></head>"));
    // Written whole or not at all: a full disk fails the build instead of leaving half a page.
    QSaveFile out(QFile::decodeName(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(html.toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "verodan-mdhtml: %s: %s\n", argv[2], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
