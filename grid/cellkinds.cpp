#include "grid/cellkinds.h"

#include "shell/shelllauncher.h"

CellKind cellKind(const QString &fieldName)
{
    const QString name = fieldName.toUpper();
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
    return QStringLiteral(
        "All (*.gif;*.ani;*.pcx;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|"
        "*.gif;*.ani;*.pcx;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|"
        "CompuServe GIF Image (*.gif)|*.gif|ANI Image (*.ani)|*.ani|PCX Image (*.pcx)|*.pcx|"
        "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
        "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
}

QString allFilesFilter()
{
    return QStringLiteral("All files (*.*)|*.*");
}

HyperlinkParts splitHyperlink(const QString &text)
{
    const QChar quote = QLatin1Char('"');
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
