#include "shell/configfile.h"

#include "data/safefile.h"
#include "shell/userconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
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

Location locate(const QByteArray &content, const std::vector<Line> &lines, const QString &section, const QString &key)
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

// Where each value of an in-memory file lies (offset and length of its raw text), by
// section and key, case-folded. A key counts where it first appears in any section of
// that name; keys before the first section count nowhere. Values are decoded only
// when asked for: a large file holds many statements that start-up never reads.
using ValueIndex = QHash<QString, std::pair<qsizetype, qsizetype>>;

ValueIndex indexValues(const QByteArray &content)
{
    ValueIndex values;
    QString section;
    bool inSection = false;
    const char *const data = content.constData();
    qsizetype pos = 0;
    while (pos < content.size()) {
        qsizetype end = content.indexOf('\n', pos);
        if (end < 0)
            end = content.size();
        const QByteArrayView line(data + pos, end - pos);
        pos = end + 1;
        const QByteArrayView t = line.trimmed();
        if (t.isEmpty() || t.front() == ';' || t.front() == '#')
            continue;
        if (t.front() == '[') {
            const qsizetype close = t.indexOf(']');
            const QByteArrayView name = close < 0 ? t.sliced(1) : t.sliced(1, close - 1);
            section = decode(name.trimmed().toByteArray()).toCaseFolded() + QLatin1Char('\n');
            inSection = true;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || !inSection)
            continue;
        const QString key = section + decode(line.first(eq).trimmed().toByteArray()).toCaseFolded();
        const QByteArrayView value = line.sliced(eq + 1).trimmed();
        if (!values.contains(key))
            values.insert(key, {value.data() - data, value.size()});
    }
    return values;
}

std::optional<QString> valueIn(const QByteArray &content, const ValueIndex &index, const QString &key)
{
    const auto it = index.constFind(key);
    if (it == index.constEnd())
        return std::nullopt;
    return decode(content.mid(it->first, it->second));
}

QString indexKey(const QString &section, const QString &key)
{
    return section.toCaseFolded() + QLatin1Char('\n') + key.toCaseFolded();
}

// What identifies one version of the file on the disk.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const Stamp &) const = default;
};

Stamp stampOf(const struct stat &st)
{
    return {st.st_dev, st.st_ino, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct Snapshot {
    bool settled = false; // old enough that its stamp identifies the content
    Stamp stamp;
    QString problem; // present but unreadable
    QByteArray content;
};

QString unreadable(const QString &fileName, const QString &reason)
{
    return QStringLiteral("The configuration file %1 cannot be read: %2.")
        .arg(QDir::toNativeSeparators(fileName), reason);
}

inline constexpr qint64 SettleNs = 2'000'000'000;

// The file as it is now. Only regular files are read: a pipe or a device named
// tarnel.ini would block or never end.
Snapshot readSnapshot(const QString &fileName)
{
    Snapshot snap;
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) // a missing file reads as all defaults
            snap.problem = unreadable(fileName, QString::fromLocal8Bit(std::strerror(errno)));
        return snap;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        snap.problem = unreadable(fileName, QStringLiteral("it is not a regular file"));
        ::close(fd);
        return snap;
    }
    snap.stamp = stampOf(st);
    // Modification times move in clock ticks of some milliseconds: a file changed
    // in the same tick could keep time and size. Only a version older than that can
    // be known again by its stamp.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    snap.settled = snap.stamp.modifiedNs < qint64(now.tv_sec) * 1000000000 + now.tv_nsec - SettleNs;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        snap.problem = unreadable(fileName, file.errorString());
        return snap;
    }
    snap.content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        snap.problem = unreadable(fileName, file.errorString());
        snap.content.clear();
    }
    return snap;
}

struct CachedFile {
    Snapshot snapshot;
    ValueIndex values;
};

// The last version read of each file, kept while its stamp stays the same.
std::shared_ptr<const CachedFile> currentVersion(const QString &fileName)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const CachedFile>> cache;

    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(fileName).constData(), &st) == 0;
    {
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(fileName);
        if (it != cache.constEnd() && exists && (*it)->snapshot.settled && (*it)->snapshot.problem.isEmpty()
            && (*it)->snapshot.stamp == stampOf(st))
            return *it;
    }
    auto version = std::make_shared<CachedFile>();
    version->snapshot = readSnapshot(fileName);
    version->values = indexValues(version->snapshot.content);
    QMutexLocker lock(&mutex);
    cache.insert(fileName, version);
    return version;
}

} // namespace

std::optional<QString> ConfigFile::lookup(const QByteArray &content, const QString &section, const QString &key)
{
    return valueIn(content, indexValues(content), indexKey(section, key));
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

std::optional<QString> ConfigFile::value(const QString &section, const QString &key) const
{
    const std::shared_ptr<const CachedFile> file = currentVersion(fileName_);
    return valueIn(file->snapshot.content, file->values, indexKey(section, key));
}

std::optional<QString> ConfigFile::readProblem() const
{
    const QString problem = currentVersion(fileName_)->snapshot.problem;
    if (problem.isEmpty())
        return std::nullopt;
    return problem;
}

QString ConfigFile::readString(const QString &section, const QString &key, const QString &def) const
{
    return value(section, key).value_or(def);
}

int ConfigFile::readInteger(const QString &section, const QString &key, int def) const
{
    const std::optional<QString> v = value(section, key);
    if (!v)
        return def;
    bool ok = false;
    const int n = v->trimmed().toInt(&ok, 10);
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
    // Read afresh, not from the last version read: every other byte is written back.
    // A file that exists but cannot be read is never replaced, or what it holds would
    // be lost.
    const Snapshot current = readSnapshot(fileName_);
    if (!current.problem.isEmpty())
        throw ConfigWriteError(current.problem + QStringLiteral(" It was not changed."));
    QByteArray content = current.content;
    for (const auto &[key, value] : values)
        content = updated(content, section, key, value);
    // Nothing to change: no write. A durable write waits for the disk twice (file and
    // folder), and closing the program writes its window keys, mostly unchanged.
    if (current.stamp.size >= 0 && content == current.content)
        return;
    // The user's configuration folder may not exist yet (a first start, or a user who
    // cleared it): it is made. Any other missing folder (a mistyped VERODAN_HOME) is a
    // mistake to report, not to create.
    const QString folder = QFileInfo(fileName_).absolutePath() + QLatin1Char('/');
    if (folder == userConfigFolder() && !QFileInfo::exists(folder) && !QDir().mkpath(folder))
        throw ConfigWriteError(QStringLiteral("Unable to write %1: the folder %2 cannot be created")
                                   .arg(QDir::toNativeSeparators(fileName_), QDir::toNativeSeparators(folder)));
    QString error;
    if (!writeFileSafely(fileName_, content, &error))
        throw ConfigWriteError(error);
}

void ConfigFile::writeInteger(const QString &section, const QString &key, int value) const
{
    writeString(section, key, QString::number(value));
}

void ConfigFile::writeBool(const QString &section, const QString &key, bool value) const
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

namespace {

QString withSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Judged for the effective user, as the file would be written.
bool writableFolder(const QString &folder)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

ConfigLocation configLocation(const QString &home, const QString &programDir, const QString &userConfigDir)
{
    if (!home.isEmpty())
        return {ConfigPlace::Home, withSeparator(QDir(home).absolutePath())};
    const QString program = withSeparator(QDir(programDir).absolutePath());
    const bool installed = QFileInfo(program + QStringLiteral("../share/verodan")).isDir();
    if (QFileInfo::exists(program + QStringLiteral("tarnel.ini")) || (!installed && writableFolder(program)))
        return {ConfigPlace::ProgramFolder, program};
    return {ConfigPlace::UserConfig, withSeparator(QDir(userConfigDir).absolutePath()) + QStringLiteral("verodan/")};
}

namespace {

QString userConfigHome()
{
    QString userConfig = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (userConfig.isEmpty() || QDir::isRelativePath(userConfig))
        userConfig = QDir::homePath() + QStringLiteral("/.config");
    return userConfig;
}

} // namespace

QString userConfigFolder()
{
    return withSeparator(QDir(userConfigHome()).absolutePath()) + QStringLiteral("verodan/");
}

ConfigLocation currentConfigLocation()
{
    return configLocation(qEnvironmentVariable("VERODAN_HOME"),
                          QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath(),
                          userConfigHome());
}

QString programFolder()
{
    return currentConfigLocation().folder;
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
