#include "shell/configfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <vector>

namespace {

struct Line {
    qsizetype begin = 0;  // offset of the first byte
    qsizetype length = 0; // without the terminator
    qsizetype end = 0;    // offset after the terminator
};

std::vector<Line> splitLines(const QByteArray &content)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < content.size()) {
        qsizetype nl = content.indexOf('\n', pos);
        Line line;
        line.begin = pos;
        if (nl < 0) {
            line.length = content.size() - pos;
            line.end = content.size();
        } else {
            line.length = nl - pos;
            if (line.length > 0 && content.at(nl - 1) == '\r')
                --line.length;
            line.end = nl + 1;
        }
        lines.push_back(line);
        pos = line.end;
    }
    return lines;
}

// The old files were written in a single-byte code page; new ones are UTF-8.
QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;                // section or key name
    QByteArray value;            // raw value of a key line, trimmed
    qsizetype equalsOffset = -1; // within the line
};

Parsed parse(const QByteArray &line)
{
    Parsed p;
    const QByteArray t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('#'))
        return p;
    if (t.startsWith('[')) {
        qsizetype close = t.indexOf(']');
        p.kind = Kind::Section;
        p.name = decode(t.mid(1, close < 0 ? -1 : close - 1).trimmed());
        return p;
    }
    qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return p;
    p.kind = Kind::Key;
    p.name = decode(line.left(eq).trimmed());
    p.value = line.mid(eq + 1).trimmed();
    p.equalsOffset = eq;
    return p;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a key lives: the first key line of that name in any section of that name, and
// the last non-blank line of the first such section (where a new key goes).
struct Location {
    std::optional<size_t> keyLine;
    std::optional<size_t> sectionLast;
};

Location locate(const QByteArray &content, const std::vector<Line> &lines, const QString &section,
                const QString &key)
{
    Location loc;
    bool inSection = false;
    bool firstSectionDone = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QByteArray text = content.mid(lines[i].begin, lines[i].length);
        const Parsed p = parse(text);
        if (p.kind == Kind::Section) {
            if (inSection)
                firstSectionDone = true;
            inSection = sameName(p.name, section);
            if (inSection && !firstSectionDone)
                loc.sectionLast = i;
            continue;
        }
        if (!inSection)
            continue;
        if (!firstSectionDone && !text.trimmed().isEmpty())
            loc.sectionLast = i;
        if (p.kind == Kind::Key && sameName(p.name, key)) {
            loc.keyLine = i;
            return loc;
        }
    }
    return loc;
}

QByteArray lineBreakOf(const QByteArray &content)
{
    qsizetype nl = content.indexOf('\n');
    if (nl > 0 && content.at(nl - 1) == '\r')
        return QByteArrayLiteral("\r\n");
    return QByteArrayLiteral("\n");
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

std::optional<QString> ConfigFile::lookup(const QByteArray &content, const QString &section,
                                          const QString &key)
{
    const std::vector<Line> lines = splitLines(content);
    const Location loc = locate(content, lines, section, key);
    if (!loc.keyLine)
        return std::nullopt;
    const Line &l = lines[*loc.keyLine];
    return decode(parse(content.mid(l.begin, l.length)).value);
}

QByteArray ConfigFile::updated(const QByteArray &content, const QString &section, const QString &key,
                               const QString &value)
{
    // A value is one line: a line break inside it would start a new key.
    QString oneLine = value;
    oneLine.replace(QLatin1String("\r\n"), QLatin1String(" "));
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray encodedValue = oneLine.toUtf8();
    const QByteArray eol = lineBreakOf(content);

    const std::vector<Line> lines = splitLines(content);
    const Location loc = locate(content, lines, section, key);
    QByteArray result = content;

    if (loc.keyLine) {
        const Line &l = lines[*loc.keyLine];
        const QByteArray text = content.mid(l.begin, l.length);
        // Keep the key as it is spelled in the file; replace only what follows "=".
        const QByteArray replacement = text.left(parse(text).equalsOffset + 1) + encodedValue;
        result.replace(l.begin, l.length, replacement);
        return result;
    }

    const QByteArray keyLine = key.toUtf8() + '=' + encodedValue + eol;
    if (loc.sectionLast) {
        const Line &l = lines[*loc.sectionLast];
        if (l.end == l.begin + l.length) { // last line of the file without a terminator
            result.append(eol);
            result.append(keyLine);
        } else {
            result.insert(l.end, keyLine);
        }
        return result;
    }

    if (!result.isEmpty() && !result.endsWith('\n'))
        result.append(eol);
    result.append('[' + section.toUtf8() + ']' + eol);
    result.append(keyLine);
    return result;
}

QString ConfigFile::readString(const QString &section, const QString &key, const QString &def) const
{
    return lookup(readAll(fileName_), section, key).value_or(def);
}

int ConfigFile::readInteger(const QString &section, const QString &key, int def) const
{
    const std::optional<QString> value = lookup(readAll(fileName_), section, key);
    if (!value)
        return def;
    bool ok = false;
    const int n = value->trimmed().toInt(&ok, 10);
    return ok ? n : def;
}

bool ConfigFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void ConfigFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    writeStrings(section, {{key, value}});
}

void ConfigFile::writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values) const
{
    QByteArray content = readAll(fileName_);
    for (const auto &[key, value] : values)
        content = updated(content, section, key, value);
    QSaveFile file(fileName_);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw ConfigWriteError(QStringLiteral("Unable to write to %1").arg(fileName_));
}

void ConfigFile::writeInteger(const QString &section, const QString &key, int value) const
{
    writeString(section, key, QString::number(value));
}

void ConfigFile::writeBool(const QString &section, const QString &key, bool value) const
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString programFolder()
{
    QString folder = qEnvironmentVariable("VERODAN_HOME");
    if (folder.isEmpty()) {
        folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                              : QDir::currentPath();
    } else {
        folder = QDir(folder).absolutePath();
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString configFileName()
{
    return programFolder() + QStringLiteral("tarnel.ini");
}

ConfigFile tarnelIni()
{
    return ConfigFile(configFileName());
}

QString Config::Default::TabTable(int n)
{
    switch (n) {
    case 1: return QStringLiteral("libraryprocess");
    case 2: return QStringLiteral("librarycontrol");
    case 3: return QStringLiteral("libraryinspection");
    case 4: return QStringLiteral("inspection");
    case 5: return QStringLiteral("control");
    case 6: return QStringLiteral("process");
    default: return QString();
    }
}
