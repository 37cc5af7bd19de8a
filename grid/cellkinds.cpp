/*
 * Sorts grid fields into picture, hyperlink, memo or ordinary cells by their names alone. It also
 * builds the file-chooser filters used when such a cell is filled, and splits a hyperlink cell's
 * text into a file and its parameters before handing both to the shell launcher.
 */
#include "grid/cellkinds.h"

#include "shell/shelllauncher.h"

#include <QImageReader>
#include <QStringList>

CellKind cellKind(const QString &fieldName)
{
    const QString name = fieldName.toUpper();
    // The order decides mixed names: "MemoPicture" is a picture, and "Memo_Hyperlink" is a
    // hyperlink.
    if (name.contains(QLatin1String("PICTURE")))
        return CellKind::Picture;
    if (name.contains(QLatin1String("HYPERLINK")))
        return CellKind::Hyperlink;
    if (name.contains(QLatin1String("MEMO")))
        return CellKind::Memo;
    return CellKind::Ordinary;
}

QString pictureFileFilter()
{
    // The old program's entries, as they were, and every other format the picture
    // window can show (Qt's image readers: PNG, TIFF, WebP ...).
    static const QString filter = [] {
        const QStringList old = {QStringLiteral("gif"), QStringLiteral("ani"),  QStringLiteral("pcx"),
                                 QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                 QStringLiteral("ico"), QStringLiteral("emf"),  QStringLiteral("wmf")};
        QStringList added;
        for (const QByteArray &format : QImageReader::supportedImageFormats()) {
            const QString extension = QString::fromLatin1(format).toLower();
            // Extensions already in the old list (jpg, bmp, gif and so on) and repeated reader
            // formats are added only once.
            if (!old.contains(extension) && !added.contains(extension))
                added << extension;
        }
        QStringList patterns;
        for (const QString &e : old + added)
            patterns << QStringLiteral("*.") + e;
        // The result runs "All (*.gif;...;*.png)|*.gif;...;*.png|", then the fixed title|pattern
        // pairs, then "|PNG Image (*.png)|*.png" for each added extension.
        QString out =
            QStringLiteral("All (%1)|%1|").arg(patterns.join(QLatin1Char(';')))
            + QStringLiteral("CompuServe GIF Image (*.gif)|*.gif|ANI Image (*.ani)|*.ani|PCX Image (*.pcx)|*.pcx|"
                             "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
                             "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
        for (const QString &e : added)
            out += QStringLiteral("|%1 Image (*.%2)|*.%2").arg(e.toUpper(), e);
        return out;
    }();
    return filter;
}

QString allFilesFilter()
{
    return QStringLiteral("All files (*.*)|*.*");
}

HyperlinkParts splitHyperlink(const QString &text)
{
    const QChar quote = QLatin1Char('"');
    // When no quote remains after stripping, file keeps the original text. For example,
    // "\"a.exe\"" keeps its quotes, while "\"a.exe\" \"x\"" gives the file a.exe and the
    // parameters "\"x\"".
    HyperlinkParts parts{text, {}};
    QString copy = text;
    if (copy.startsWith(quote)) {
        copy.remove(0, 1);
        const qsizetype closing = copy.indexOf(quote);
        if (closing >= 0)
            copy.remove(closing, 1);
    }
    const qsizetype at = copy.indexOf(quote);
    if (at >= 0) {
        parts.parameters = copy.mid(at);
        parts.file = copy.left(at).trimmed();
    }
    return parts;
}

void LaunchHyperlink(const QString &text)
{
    const HyperlinkParts parts = splitHyperlink(text);
    launchShellRequest(shellRequest(parts.file, parts.parameters));
}
