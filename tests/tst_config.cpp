/*
 * Tests ConfigFile, the INI reader and writer behind the program's settings, along with the
 * functions that choose the folder holding the settings file. Read tests pin how values are parsed
 * and when the caller's default applies. Write tests check that only the affected line changes and
 * that line endings and foreign content survive. They also check that a file which could not be
 * read is never replaced and that a full disk leaves the old file in place. init gives each test
 * function a fresh temporary folder and the path file_; setFile and fileBytes write and read that
 * file directly, bypassing ConfigFile. Tests that change permissions or environment variables set
 * them back before they end.
 */
#include "shell/configfile.h"
#include "shell/userconfig.h"

#include "tests/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>

// Each slot is a QtTest test function; a slot ending in _data supplies the rows that QFETCH reads
// in the slot of the same name without that suffix.
class ConfigTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void missingFileGivesDefaults();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void readTextKeepsEmptyValue();
    void update_data();
    void update();
    void writeCreatesFileAndSection();
    void writeKeepsOtherContentByteForByte();
    void writeValuesReadBack();
    void failedWriteThrows();
    void missingFolder_data();
    void missingFolder();
    void fullDiskKeepsFile();
    void unreadableFileIsNeverWritten();
    void unchangedFileIsReadOnce();
    void sameValuesLeaveFileAlone_data();
    void sameValuesLeaveFileAlone();
    void fileFollowsVerodanHome();
    void configLocation_data();
    void configLocation();
    void tabTableDefaults();

private:
    QByteArray fileBytes() const;
    void setFile(const QByteArray &bytes) const;

    // Replaced in every init; resetting the pointer deletes the previous QTemporaryDir, which
    // removes that folder and everything in it.
    std::unique_ptr<QTemporaryDir> dir_;
    // tarnel.ini inside dir_; it does not exist until a test writes it.
    QString file_;
};

void ConfigTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    // Every later path is built on this folder, so nothing can run without it.
    QVERIFY(dir_->isValid());
    file_ = dir_->filePath(QStringLiteral("tarnel.ini"));
}

QByteArray ConfigTest::fileBytes() const
{
    QFile f(file_);
    // A missing or unreadable file yields an empty array instead of failing the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ConfigTest::setFile(const QByteArray &bytes) const
{
    QFile f(file_);
    // Truncate lets shorter content replace a longer file completely.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void ConfigTest::missingFileGivesDefaults()
{
    const ConfigFile ini(file_);
    const QString &S = Config::Section;
    // Pins the Default constants' values as well as the fallback itself, so a changed default
    // shows up here.
    QCOMPARE(ini.readInteger(S, Config::Key::Height, Config::Default::Height), 500);
    QCOMPARE(ini.readInteger(S, Config::Key::Theme, Config::Default::Theme), -1);
    QCOMPARE(ini.readBool(S, Config::Key::EditAlways, Config::Default::EditAlways), true);
    QCOMPARE(ini.readBool(S, Config::Key::UseGageControl, Config::Default::UseGageControl), false);
    QCOMPARE(ini.readString(S, Config::Key::TabName(4), Config::Default::TabName(4)), QStringLiteral("Tab4"));
    // Reading must not create the file, since only writes may touch the disk.
    QVERIFY(!QFile::exists(file_)); // reading never creates the file
}

void ConfigTest::readInteger_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << QByteArray("[Tarnel]\nRedBar=240\n") << 240;
    QTest::newRow("negative") << QByteArray("[Tarnel]\nRedBar=-3\n") << -3;
    QTest::newRow("blanks around") << QByteArray("[Tarnel]\nRedBar = 17 \n") << 17;
    QTest::newRow("crlf") << QByteArray("[Tarnel]\r\nRedBar=18\r\n") << 18;
    // Section and key names are matched without regard to case.
    QTest::newRow("key case") << QByteArray("[tarnel]\nREDBAR=19\n") << 19;
    // Rows expecting 200 get Config::Default::RedBar. An empty, non-numeric, fractional or partly
    // numeric value falls back to it entirely instead of yielding a leading number such as 12 from
    // "12px".
    QTest::newRow("empty") << QByteArray("[Tarnel]\nRedBar=\n") << 200;
    QTest::newRow("yes") << QByteArray("[Tarnel]\nRedBar=yes\n") << 200;
    QTest::newRow("fraction") << QByteArray("[Tarnel]\nRedBar=1.5\n") << 200;
    QTest::newRow("trailing text") << QByteArray("[Tarnel]\nRedBar=12px\n") << 200;
    QTest::newRow("other section") << QByteArray("[Other]\nRedBar=5\n") << 200;
    // A line starting with ; is a comment, not a key.
    QTest::newRow("comment") << QByteArray("[Tarnel]\n;RedBar=5\n") << 200;
    // When a key repeats inside one section, its first occurrence wins.
    QTest::newRow("first wins") << QByteArray("[Tarnel]\nRedBar=1\nRedBar=2\n") << 1;
    // The first [Tarnel] block has no RedBar, so the 3 must come from the second [Tarnel] block.
    // The RedBar=9 under [X] is ignored.
    QTest::newRow("section repeated") << QByteArray("[Tarnel]\nTop=1\n[X]\nRedBar=9\n[Tarnel]\nRedBar=3\n") << 3;
}

void ConfigTest::readInteger()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    setFile(content);
    QCOMPARE(ConfigFile(file_).readInteger(Config::Section, Config::Key::RedBar, Config::Default::RedBar), expected);
}

void ConfigTest::readBool_data()
{
    QTest::addColumn<QByteArray>("value"); // empty array: key absent
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << QByteArray("1") << false << true;
    QTest::newRow("0") << QByteArray("0") << true << false;
    // Any non-zero integer is true, including 2 and -1. Text that is not an integer, such as yes
    // or true, returns the caller's default.
    QTest::newRow("2 is true") << QByteArray("2") << false << true;
    QTest::newRow("-1 is true") << QByteArray("-1") << false << true;
    QTest::newRow("yes, default true") << QByteArray("yes") << true << true;
    QTest::newRow("yes, default false") << QByteArray("yes") << false << false;
    QTest::newRow("true is not an integer") << QByteArray("true") << false << false;
    QTest::newRow("missing, default true") << QByteArray() << true << true;
    QTest::newRow("missing, default false") << QByteArray() << false << false;
}

void ConfigTest::readBool()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    // A null value writes the section without HighlightLine, so the missing rows test an absent
    // key rather than an empty value.
    setFile(value.isNull() ? QByteArray("[Tarnel]\nOther=1\n") : "[Tarnel]\nHighlightLine=" + value + "\n");
    QCOMPARE(ConfigFile(file_).readBool(Config::Section, Config::Key::HighlightLine, def), expected);
}

void ConfigTest::readTextKeepsEmptyValue()
{
    // TabName4 is present but empty and must read as empty, not as its default; the absent
    // TabName5 gets its default. The SQL value shows that a ; or ' inside a value is not taken as
    // a comment or a quote.
    setFile("[Tarnel]\nTabName4=\nDatabasePath=/data/shop/\nSQL101=select * from librarytools where "
            "t_machine='A';order by 1\n");
    const ConfigFile ini(file_);
    QCOMPARE(ini.readString(Config::Section, Config::Key::TabName(4), QStringLiteral("Tab4")), QString());
    QCOMPARE(ini.readString(Config::Section, Config::Key::TabName(5), QStringLiteral("Tab5")), QStringLiteral("Tab5"));
    QCOMPARE(ini.readString(Config::Section, Config::Key::DatabasePath, {}), QStringLiteral("/data/shop/"));
    QCOMPARE(ini.readString(Config::Section, Config::Key::Sql(101), {}),
             QStringLiteral("select * from librarytools where t_machine='A';order by 1"));
}

void ConfigTest::update_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // A file without the section gets the section line and the key, each ending in a line feed.
    QTest::newRow("empty file") << QByteArray() << "Left"
                                << "5" << QByteArray("[Tarnel]\nLeft=5\n");
    // An existing key is found regardless of case and keeps its own spelling; only the text after
    // = changes.
    QTest::newRow("replace keeps key spelling") << QByteArray("[Tarnel]\nleft=1\nTop=2\n") << "Left"
                                                << "7" << QByteArray("[Tarnel]\nleft=7\nTop=2\n");
    QTest::newRow("replace keeps crlf") << QByteArray("[Tarnel]\r\nLeft=1\r\nTop=2\r\n") << "Left"
                                        << "10" << QByteArray("[Tarnel]\r\nLeft=10\r\nTop=2\r\n");
    // A new key goes right after the section's last line, ahead of the blank line that separates
    // it from the next section.
    QTest::newRow("new key after last line of section, before blank line")
        << QByteArray("[Tarnel]\nLeft=1\n\n[Other]\nA=1\n") << "Width"
        << "800" << QByteArray("[Tarnel]\nLeft=1\nWidth=800\n\n[Other]\nA=1\n");
    QTest::newRow("new key, last line without line break") << QByteArray("[Tarnel]\nLeft=1") << "Top"
                                                           << "2" << QByteArray("[Tarnel]\nLeft=1\nTop=2\n");
    // A missing section is appended at the end using the file's own CRLF breaks; a last line
    // without a break gets one first.
    QTest::newRow("section appended, crlf file")
        << QByteArray("; comment\r\n[Other]\r\nA=1") << "Tab"
        << "3" << QByteArray("; comment\r\n[Other]\r\nA=1\r\n[Tarnel]\r\nTab=3\r\n");
    QTest::newRow("commented key is not the key") << QByteArray("[Tarnel]\n;Left=1\n") << "Left"
                                                  << "4" << QByteArray("[Tarnel]\n;Left=1\nLeft=4\n");
    // Each line break inside a value becomes one space; a raw break would end the entry and leave
    // "from x" as a line of its own.
    QTest::newRow("line break in value stays one line")
        << QByteArray("[Tarnel]\n") << "SQL101"
        << "select *\nfrom x" << QByteArray("[Tarnel]\nSQL101=select * from x\n");
    QTest::newRow("empty value") << QByteArray("[Tarnel]\nSortField=P_ID\n") << "SortField"
                                 << "" << QByteArray("[Tarnel]\nSortField=\n");
}

void ConfigTest::update()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // updated maps old bytes to new bytes without any file, so these rows check placement and line
    // endings alone.
    QCOMPARE(ConfigFile::updated(before, Config::Section, key, value), after);
}

void ConfigTest::writeCreatesFileAndSection()
{
    const ConfigFile ini(file_);
    ini.writeInteger(Config::Section, Config::Key::Left, 12);
    ini.writeBool(Config::Section, Config::Key::EditAlways, false);
    ini.writeString(Config::Section, Config::Key::SortField, QStringLiteral("P_PART_NUMBER"));
    // Keys appear in the order written, a new file uses LF breaks, and booleans are written as 0
    // or 1.
    QCOMPARE(fileBytes(), QByteArray("[Tarnel]\nLeft=12\nEditAlways=0\nSortField=P_PART_NUMBER\n"));
}

void ConfigTest::writeKeepsOtherContentByteForByte()
{
    // CRLF endings, a comment starting with #, an indented line without = and the lone byte 0xE9
    // (not valid UTF-8) around the changed key must all survive unchanged.
    const QByteArray head = "; Verodan options\r\n\r\n[Printers]\r\nDefault=Shop floor\r\n\r\n"
                            "[Tarnel]\r\n# kept\r\nDatabasePath=/srv/verodan/\r\n";
    const QByteArray tail = "UserMenuItem1=Calculator\r\n  Odd line without equals\r\n\r\n[Last]\r\nX=\xe9\r\n";
    setFile(head + "Height=480\r\n" + tail);
    ConfigFile(file_).writeInteger(Config::Section, Config::Key::Height, 612);
    QCOMPARE(fileBytes(), head + "Height=612\r\n" + tail);
    // Reading a key does not touch the file either.
    const QByteArray now = fileBytes();
    // The byte 0xE9 reads back as é, and reading leaves the bytes as they were.
    QCOMPARE(ConfigFile(file_).readString(QStringLiteral("Last"), QStringLiteral("X"), {}), QStringLiteral("\u00e9"));
    QCOMPARE(fileBytes(), now);
}

void ConfigTest::writeValuesReadBack()
{
    const ConfigFile ini(file_);
    ini.writeBool(Config::Section, Config::Key::PrintComposite, false);
    ini.writeBool(Config::Section, Config::Key::HighlightLine, true);
    ini.writeInteger(Config::Section, Config::Key::Color, -40);
    // Text outside ASCII must round-trip through the file.
    ini.writeString(Config::Section, Config::Key::TabName(1), QStringLiteral("Stufe Ü"));
    QCOMPARE(ini.readBool(Config::Section, Config::Key::PrintComposite, true), false);
    QCOMPARE(ini.readBool(Config::Section, Config::Key::HighlightLine, false), true);
    QCOMPARE(ini.readInteger(Config::Section, Config::Key::Color, 0), -40);
    QCOMPARE(ini.readString(Config::Section, Config::Key::TabName(1), {}), QStringLiteral("Stufe Ü"));
    // Consecutive writes of new keys append one line each, in call order.
    QVERIFY(fileBytes().contains("PrintComposite=0\nHighlightLine=1\n"));
}

void ConfigTest::failedWriteThrows()
{
    const ConfigFile ini(dir_->filePath(QStringLiteral("no/such/folder/tarnel.ini")));
    // A folder that does not exist is not created here, so the write throws ConfigWriteError.
    QVERIFY_THROWS_EXCEPTION(ConfigWriteError, ini.writeInteger(Config::Section, Config::Key::Left, 1));
}

void ConfigTest::missingFolder_data()
{
    QTest::addColumn<bool>("user"); // the user's configuration folder, or another one
    QTest::newRow("the user's configuration: made") << true;
    QTest::newRow("another folder: refused, not made") << false;
}

// An installed copy's first write may find no ~/.config/verodan yet; a mistyped
// VERODAN_HOME is not made into a folder.
void ConfigTest::missingFolder()
{
    QFETCH(bool, user);
    // Points XDG_CONFIG_HOME into the temporary folder, so userConfigFolder resolves there and the
    // test never writes the real user configuration.
    qputenv("XDG_CONFIG_HOME", dir_->filePath(QStringLiteral("config")).toUtf8());
    // The guard unsets the variable on every way out, including a failed QCOMPARE.
    const auto restore = qScopeGuard([] { qunsetenv("XDG_CONFIG_HOME"); });
    QCOMPARE(userConfigFolder(), dir_->filePath(QStringLiteral("config/verodan/")));
    const QString folder = user ? userConfigFolder() : dir_->filePath(QStringLiteral("config/other/"));
    const ConfigFile ini(folder + QStringLiteral("tarnel.ini"));
    if (user) {
        ini.writeInteger(Config::Section, Config::Key::Left, 7);
        QCOMPARE(ini.readInteger(Config::Section, Config::Key::Left, 0), 7);
    } else {
        QVERIFY_THROWS_EXCEPTION(ConfigWriteError, ini.writeInteger(Config::Section, Config::Key::Left, 7));
    }
    // The folder exists afterwards only when it was the user's configuration folder.
    QCOMPARE(QFileInfo::exists(folder), user);
}

namespace {

// A file of the size the issue saw lost: paths, query buttons, user menu, tab names.
QByteArray usedConfiguration()
{
    // Eight SQL and title pairs, seven tab names and a user menu entry make the text well over
    // 1000 bytes, so a 100-byte size limit cuts any rewrite of it short.
    QByteArray text = "; shop floor PC\n[Tarnel]\nDatabasePath=/srv/verodan/\nReportPath=/srv/verodan/reports/\n";
    for (int tag = 101; tag <= 108; ++tag)
        text += "SQL" + QByteArray::number(tag) + "=select * from librarytools where T_MACHINE = 'M"
                + QByteArray::number(tag) + "' order by T_TOOL_TYPE, T_DIAMETER, T_LENGTH;\nSQLTitle"
                + QByteArray::number(tag) + "=Tools of machine M" + QByteArray::number(tag) + "\n";
    for (int n = 1; n <= 7; ++n)
        text += "TabName" + QByteArray::number(n) + "=Tab number " + QByteArray::number(n) + "\n";
    text += "UserMenuItem1=Calculator\nUserMenuCommand1=/usr/bin/galculator\nUserMenuParam1=\n";
    return text;
}

QStringList folderEntries(const QString &folder)
{
    // Includes hidden entries, so a temporary file named with a leading dot would be listed too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

struct timespec secondsAgo(int seconds)
{
    // Whole seconds with zero nanoseconds, so a comparison of tv_sec alone is exact.
    return {time(nullptr) - seconds, 0};
}

void setModified(const QString &file, struct timespec when)
{
    const struct timespec times[2] = {when, when};
    // times[0] is the access time and times[1] the modification time; flag 0 makes utimensat
    // follow symbolic links.
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
}

} // namespace

void ConfigTest::fullDiskKeepsFile()
{
    const QByteArray before = usedConfiguration();
    QVERIFY(before.size() > 1000);
    setFile(before);
    QString message;
    {
        // The limit object lives only around the write; fileBytes and folderEntries below run
        // after it is gone.
        const FileSizeLimit full(100);
        try {
            ConfigFile(file_).writeInteger(Config::Section, Config::Key::Left, 5);
        } catch (const ConfigWriteError &e) {
            message = e.message();
        }
    }
    // The message must name the file and say it was left unchanged; the bytes must match the old
    // content, and no other file may remain in the folder.
    QVERIFY2(message.contains(file_) && message.contains(QLatin1String("left unchanged")), qPrintable(message));
    QCOMPARE(fileBytes(), before);
    QCOMPARE(folderEntries(dir_->path()), QStringList{QStringLiteral("tarnel.ini")}); // no temporary file left
}

void ConfigTest::unreadableFileIsNeverWritten()
{
    const QByteArray before = usedConfiguration();
    setFile(before);
    // Mode 0777 lets any user enter the folder and create files in it, while mode 0 on the file
    // denies reading it to any user without override rights.
    QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(file_).constData(), 0) == 0);
    std::optional<QString> problem;
    int height = 0;
    QString message;
    {
        const UnprivilegedScope user;
        const ConfigFile ini(file_);
        problem = ini.readProblem();
        // A file that could not be read yields defaults, and the write after it must refuse rather
        // than replace the unread content with a file holding only Left=5.
        height = ini.readInteger(Config::Section, Config::Key::Height, Config::Default::Height);
        try {
            ini.writeInteger(Config::Section, Config::Key::Left, 5);
        } catch (const ConfigWriteError &e) {
            message = e.message();
        }
    }
    // Read access returns before the checks, so fileBytes can compare content and a fresh
    // ConfigFile reads without a problem.
    QVERIFY(::chmod(QFile::encodeName(file_).constData(), 0644) == 0);
    QVERIFY(problem);
    QVERIFY2(problem->contains(file_) && problem->contains(QLatin1String("cannot be read")), qPrintable(*problem));
    QCOMPARE(height, Config::Default::Height);
    QVERIFY2(message.contains(file_) && message.contains(QLatin1String("not changed")), qPrintable(message));
    QCOMPARE(fileBytes(), before);
    QVERIFY(!ConfigFile(file_).readProblem());
}

void ConfigTest::unchangedFileIsReadOnce()
{
    setFile("[Tarnel]\nHeight=480\n");
    // An explicit time an hour back, so the same time can be set again after the content changes.
    const struct timespec written = secondsAgo(3600);
    setModified(file_, written);
    const ConfigFile ini(file_);
    QCOMPARE(ini.readInteger(Config::Section, Config::Key::Height, 0), 480);

    // The same file, size and time: taken as the version already read, not read again.
    {
        QFile f(file_);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The new text has the same 20 bytes as the original and overwrites it in place, so size
        // and time both match what was read before.
        QCOMPARE(f.write("[Tarnel]\nHeight=512\n"), qint64(20));
    }
    setModified(file_, written);
    // The earlier 480 comes back, which shows the file is judged by size and modification time,
    // not by content.
    QCOMPARE(ini.readInteger(Config::Section, Config::Key::Height, 0), 480);

    // Another time or another size is seen at the next read.
    setModified(file_, secondsAgo(1800));
    QCOMPARE(ini.readInteger(Config::Section, Config::Key::Height, 0), 512);
    setFile("[Tarnel]\nHeight=64000\n");
    // setFile changes the size to 22 bytes and the time to now.
    QCOMPARE(ini.readInteger(Config::Section, Config::Key::Height, 0), 64000);
    // And so is a write of the program's own.
    ini.writeInteger(Config::Section, Config::Key::Height, 640);
    // The program's own write is seen at the next read as well.
    QCOMPARE(ini.readInteger(Config::Section, Config::Key::Height, 0), 640);
}

void ConfigTest::sameValuesLeaveFileAlone_data()
{
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("sortField");
    QTest::addColumn<bool>("written");
    QTest::newRow("same values") << "480"
                                 << "P_ID" << false;
    QTest::newRow("one value changed") << "481"
                                       << "P_ID" << true;
    // SortField is missing from this file, so the same values still need a write to add it.
    QTest::newRow("a key not there yet") << "480"
                                         << "" << true;
}

// Closing writes the window's keys every time; where the file holds those values
// already, the file is not written at all (no new file, no wait for the disk).
void ConfigTest::sameValuesLeaveFileAlone()
{
    QFETCH(QString, height);
    QFETCH(QString, sortField);
    QFETCH(bool, written);
    const QByteArray before = sortField.isEmpty() ? "; shop PC\n[Tarnel]\nLeft=10\nHeight=480\n"
                                                  : "; shop PC\n[Tarnel]\nLeft=10\nHeight=480\nSortField=P_ID\n";
    setFile(before);
    // An hour-old time, so a rewrite within the same second still shows as a changed tv_sec.
    setModified(file_, secondsAgo(3600));
    struct stat old {};
    QCOMPARE(::stat(QFile::encodeName(file_).constData(), &old), 0);

    // Several keys go to one section in a single call, which writes the file at most once.
    ConfigFile(file_).writeStrings(Config::Section, {{Config::Key::Left, QStringLiteral("10")},
                                                     {Config::Key::Height, height},
                                                     {Config::Key::SortField, QStringLiteral("P_ID")}});
    struct stat now {};
    QCOMPARE(::stat(QFile::encodeName(file_).constData(), &now), 0);
    // A rewrite shows as a new inode or a new modification second.
    QCOMPARE(now.st_ino != old.st_ino || now.st_mtim.tv_sec != old.st_mtim.tv_sec, written);
    QCOMPARE(ConfigFile(file_).readString(Config::Section, Config::Key::Height, {}), height);
    QCOMPARE(ConfigFile(file_).readString(Config::Section, Config::Key::SortField, {}), QStringLiteral("P_ID"));
    if (!written)
        QCOMPARE(fileBytes(), before);
}

void ConfigTest::fileFollowsVerodanHome()
{
    // The caller's VERODAN_HOME is saved and restored at the end; a null array means it was unset.
    const QByteArray saved = qgetenv("VERODAN_HOME");
    qputenv("VERODAN_HOME", dir_->path().toUtf8());
    // With VERODAN_HOME set, the program folder is that folder with a trailing slash, and the
    // settings file inside it is the same path init gave file_.
    QCOMPARE(programFolder(), dir_->path() + QLatin1Char('/'));
    QCOMPARE(configFileName(), file_);
    tarnelIni().writeInteger(Config::Section, Config::Key::Tab, 2);
    QCOMPARE(fileBytes(), QByteArray("[Tarnel]\nTab=2\n"));

    qunsetenv("VERODAN_HOME");
    // Without the variable, the program folder is the test executable's own folder.
    QCOMPARE(programFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    if (!saved.isNull())
        qputenv("VERODAN_HOME", saved);
}

void ConfigTest::configLocation_data()
{
    QTest::addColumn<bool>("home");      // VERODAN_HOME names a folder
    QTest::addColumn<bool>("writable");  // the program folder, for the user
    QTest::addColumn<bool>("installed"); // share/verodan beside the program's bin folder
    QTest::addColumn<bool>("holdsIni");  // a tarnel.ini beside the program already
    QTest::addColumn<int>("place");
    // Rows hold the enum as int. expected[] in configLocation is indexed by these values in the
    // order home, bin, config, so Home, ProgramFolder and UserConfig must be 0, 1 and 2.
    const int home = int(ConfigPlace::Home), program = int(ConfigPlace::ProgramFolder),
              user = int(ConfigPlace::UserConfig);
    // In these rows, the program folder is chosen when it is writable and not an installed copy,
    // or when it already holds tarnel.ini; otherwise the user's configuration folder is chosen.
    // VERODAN_HOME overrides both.
    QTest::newRow("program folder writable") << false << true << false << false << program;
    QTest::newRow("program folder not writable") << false << false << false << false << user;
    QTest::newRow("installed copy, writable") << false << true << true << false << user;
    QTest::newRow("installed copy, not writable") << false << false << true << false << user;
    QTest::newRow("not writable, holds tarnel.ini") << false << false << false << true << program;
    QTest::newRow("installed copy holding tarnel.ini") << false << false << true << true << program;
    QTest::newRow("VERODAN_HOME, writable program folder") << true << true << false << false << home;
    QTest::newRow("VERODAN_HOME, installed copy") << true << false << true << false << home;
}

void ConfigTest::configLocation()
{
    QFETCH(bool, home);
    QFETCH(bool, writable);
    QFETCH(bool, installed);
    QFETCH(bool, holdsIni);
    QFETCH(int, place);
    const QString root = dir_->path();
    const QString bin = root + QStringLiteral("/prefix/bin/");
    QVERIFY(QDir().mkpath(bin));
    if (installed)
        QVERIFY(QDir().mkpath(root + QStringLiteral("/prefix/share/verodan")));
    if (holdsIni) {
        QFile ini(bin + QStringLiteral("tarnel.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
    }
    shareWithUnprivileged(root);
    // Removes write permission on bin for everyone, including the owner; the owner's write right
    // comes back at the end.
    if (!writable)
        QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                               | QFile::ReadOther | QFile::ExeOther));
    ConfigLocation where;
    {
        UnprivilegedScope user;
        where =
            ::configLocation(home ? root + QStringLiteral("/home") : QString(), bin, root + QStringLiteral("/config"));
    }
    QCOMPARE(int(where.place), place);
    const QString expected[] = {root + QStringLiteral("/home/"), bin, root + QStringLiteral("/config/verodan/")};
    QCOMPARE(where.folder, expected[place]);
    // Gives the owner write access again, so the temporary folder can delete bin and its contents.
    QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void ConfigTest::tabTableDefaults()
{
    // One table name for each of tab numbers 1 to 6, in tab order.
    const QStringList expected = {"libraryprocess", "librarycontrol", "libraryinspection",
                                  "inspection",     "control",        "process"};
    for (int n = 1; n <= 6; ++n)
        QCOMPARE(Config::Default::TabTable(n), expected.at(n - 1));
    // Key names are built by putting the number into a fixed text, as in Tab4Table and
    // SQLTitle305.
    QCOMPARE(Config::Key::TabTable(4), QStringLiteral("Tab4Table"));
    QCOMPARE(Config::Key::SqlTitle(305), QStringLiteral("SQLTitle305"));
}

// Uses QCoreApplication, as these tests need no window.
QTEST_GUILESS_MAIN(ConfigTest)
#include "tst_config.moc"
