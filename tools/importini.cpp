/*
 * Copies an INI file line by line, changing only values that name a place in the old folder. A
 * value is tested against the old folder as given and against its canonical spelling. When a value
 * matches, the old folder prefix is replaced by the new one. In section "Tarnel", Windows paths
 * that match neither spelling are handled by key, and any left unchanged become warnings. Lines
 * that are not changed keep their original bytes, including their line endings. Lines that are
 * changed are rewritten with the new value in UTF-8.
 */
#include "tools/importini.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace verodan::jet {

namespace {

// Written by the old program in a single-byte code page; the program reads a value
// as UTF-8 when it is valid UTF-8 and as Latin-1 otherwise.
QString decode(const QByteArray &bytes)
{
    // The stateless decoder sets its error flag on any invalid sequence in this value. Latin-1
    // then maps every byte to one character, so the fallback cannot fail.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

bool isWindowsPath(const QString &v)
{
    // A drive letter followed by either separator, as in "C:\data" or "d:/x". A leading double
    // backslash catches "\\server\share".
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return drive.match(v).hasMatch() || v.startsWith(QLatin1String("\\\\"));
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// The last name of a Windows or Unix path.
QString lastName(QString v)
{
    // Trailing separators are dropped first, so "C:\old\plan\" gives "plan" rather than an empty
    // name.
    while (!v.isEmpty() && isSeparator(v.back()))
        v.chop(1);
    // With no separator, both searches give -1, so cut + 1 is 0 and the whole value is returned.
    const qsizetype cut = qMax(v.lastIndexOf(QLatin1Char('/')), v.lastIndexOf(QLatin1Char('\\')));
    return v.mid(cut + 1);
}

// value with a leading oldDir (or one of its spellings) replaced by newDir; null when
// the value does not start there.
QString moved(const QString &value, const QStringList &oldSpellings, const QString &newDir)
{
    for (const QString &old : oldSpellings) {
        if (!value.startsWith(old))
            continue;
        // A separator must follow the prefix, so "/a/old" does not match "/a/older/x". A value
        // equal to the prefix passes and yields newDir itself.
        if (value.size() > old.size() && !isSeparator(value.at(old.size())))
            continue;
        QString rest = value.mid(old.size());
        // Example: value "/old\sub\f.mdb" with prefix "/old" becomes newDir + "/sub/f.mdb".
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return newDir + rest;
    }
    // A null QString, which the caller tests with isNull, means no prefix matched.
    return {};
}

} // namespace

IniCopy copyIni(const QByteArray &oldContent, const QString &oldDir, const QString &newDir,
                const QStringList &importedFiles, bool planImported)
{
    // canonicalFilePath is empty when the folder does not exist; a spelling through resolved
    // symbolic links is then not added.
    QStringList spellings{oldDir};
    const QString canonical = QFileInfo(oldDir).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != oldDir)
        spellings << canonical;

    IniCopy result;
    QString section;
    qsizetype pos = 0;
    while (pos < oldContent.size()) {
        qsizetype nl = oldContent.indexOf('\n', pos);
        // Each slice includes its newline; a final line without one runs to the end of the
        // content.
        const qsizetype end = nl < 0 ? oldContent.size() : nl + 1;
        QByteArray line = oldContent.mid(pos, end - pos);
        pos = end;
        QByteArray eol;
        // Any run of CR and LF is moved into eol in order, so "\r\n" is written back exactly as
        // read.
        while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r'))) {
            eol.prepend(line.back());
            line.chop(1);
        }
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            section = decode(trimmed.mid(1, trimmed.size() - 2)).trimmed();
            result.content += line + eol;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Lines with no '=', with '=' as the first character (an empty key), or starting with ';'
        // are copied unchanged.
        if (eq <= 0 || trimmed.startsWith(';')) {
            result.content += line + eol;
            continue;
        }
        const QString key = decode(line.left(eq)).trimmed();
        const QString value = decode(line.mid(eq + 1)).trimmed();
        QString replacement = moved(value, spellings, newDir);
        const bool tarnel = section.compare(QLatin1String("Tarnel"), Qt::CaseInsensitive) == 0;
        if (replacement.isNull() && tarnel && isWindowsPath(value)) {
            const QString name = lastName(value);
            if (key.compare(QLatin1String("DatabasePath"), Qt::CaseInsensitive) == 0) {
                if (planImported)
                    replacement = newDir + QLatin1Char('/');
            } else if (key.compare(QLatin1String("GageControlDatabase"), Qt::CaseInsensitive) == 0) {
                for (const QString &f : importedFiles)
                    if (f.compare(name, Qt::CaseInsensitive) == 0)
                        replacement = newDir + QLatin1Char('/') + f;
            }
            if (replacement.isNull())
                result.warnings << QStringLiteral("%1 = \"%2\" names a Windows folder; kept as it is, set it in the "
                                                  "settings window")
                                       .arg(key, value);
        }
        // The program joins DatabasePath and ReportPath with a file name, so they keep
        // their closing separator.
        if (!replacement.isNull() && (value.endsWith(QLatin1Char('/')) || value.endsWith(QLatin1Char('\\')))
            && !replacement.endsWith(QLatin1Char('/')))
            replacement += QLatin1Char('/');
        // Unchanged values keep their raw bytes, including the spacing around the value and the
        // original code page.
        if (replacement.isNull() || replacement == value) {
            result.content += line + eol;
            continue;
        }
        result.changes << QStringLiteral("%1: \"%2\" -> \"%3\"").arg(key, value, replacement);
        // The key part up to and including '=' is kept byte for byte. Any spacing after '=' is
        // replaced by the trimmed new value.
        result.content += line.left(eq + 1) + replacement.toUtf8() + eol;
    }
    return result;
}

} // namespace verodan::jet
