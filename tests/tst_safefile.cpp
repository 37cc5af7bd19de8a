// Whole-file writes: a full disk or a folder we may not write must never leave a
// shortened or empty file behind while reporting success.

#include "data/safefile.h"
#include "reports/engine/output.h"
#include "reports/engine/reportfile.h"
#include "tests/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Checks that writeFileSafely and the report savers either write the whole new file or fail with
// an error naming the file, leaving any old file byte for byte and no extra entries in the folder.
// init gives each test a fresh temporary folder and target path. FileSizeLimit scopes are held
// only around the write expected to fail, so later reads and writes run without the limit.
// UnprivilegedScope runs writes as a user who cannot write the folder. The helpers read, write and
// list files so each test can compare the folder's whole state after the call.
QStringList entries(const QString &folder)
{
    // Hidden entries are listed too, so a leftover dot-named temporary file fails the comparisons;
    // sorting by name fixes the order of the expected lists.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    // A missing or unreadable file reads as empty, which never equals oldContent().
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void setBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    // A failed QVERIFY here is recorded but returns only from this helper; the calling test goes
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray oldContent()
{
    QByteArray text;
    // Each line is 28 bytes plus its digits, so the text is 10×29 + 50×30 = 1790 bytes, far over
    // the 100-byte limit; an old file cut at the limit would not compare equal.
    for (int i = 0; i < 60; ++i)
        text += "line " + QByteArray::number(i) + " of the file as it was\n";
    return text;
}

mode_t modeOf(const QString &file)
{
    struct stat st {};
    // Masks off the file type to keep only permission bits; a failed stat gives 0, which never
    // matches 0640.
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

class SafeFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void replacesAndKeepsModeAndLink();
    void writableFileInProtectedFolder();
    void notRegularFileRefused();
    void reportFilesOnFullDisk_data();
    void reportFilesOnFullDisk();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString file_;
};

void SafeFileTest::init()
{
    // init runs before every test function and data row, so replacing the pointer deletes the
    // previous folder and each row starts empty.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    file_ = dir_->filePath(QStringLiteral("tarnel.ini"));
}

void SafeFileTest::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<bool>("hadOld");
    QTest::newRow("replacing a file") << true;
    QTest::newRow("a new file") << false;
}

void SafeFileTest::fullDiskKeepsOldFile()
{
    QFETCH(bool, hadOld);
    if (hadOld)
        setBytes(file_, oldContent());
    bool written = true;
    QString error;
    {
        // The 2150-byte payload is larger than the 100-byte limit, so the write must fail.
        const FileSizeLimit full(100);
        written = writeFileSafely(file_, QByteArray(2150, 'x'), &error);
    }
    QVERIFY(!written);
    const QString expected = hadOld ? QStringLiteral("Unable to write %1: File too large. The file was left unchanged.")
                                    : QStringLiteral("Unable to write %1: File too large.");
    QCOMPARE(error, expected.arg(file_));
    // With no old file the folder must end up empty: neither a partial target nor a temporary file
    // may remain.
    QCOMPARE(entries(dir_->path()), hadOld ? QStringList{QStringLiteral("tarnel.ini")} : QStringList());
    if (hadOld)
        QCOMPARE(bytesOf(file_), oldContent());
}

void SafeFileTest::replacesAndKeepsModeAndLink()
{
    const QString real = dir_->filePath(QStringLiteral("real.ini"));
    setBytes(real, oldContent());
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    // file_ becomes a symbolic link to real, so the write goes through the link.
    QVERIFY(QFile::link(real, file_));
    QString error;
    QVERIFY2(writeFileSafely(file_, "[Tarnel]\nLeft=1\n", &error), qPrintable(error));
    QVERIFY(QFileInfo(file_).isSymLink()); // the link stays; the file it names is new
    QCOMPARE(bytesOf(real), QByteArray("[Tarnel]\nLeft=1\n"));
    // The replaced file keeps the 0640 mode it had before.
    QCOMPARE(modeOf(real), mode_t(0640));
    QCOMPARE(entries(dir_->path()), QStringList({QStringLiteral("real.ini"), QStringLiteral("tarnel.ini")}));
}

void SafeFileTest::writableFileInProtectedFolder()
{
    // A folder we may not write takes no temporary file; a writable file in it is
    // rewritten in place, but only once its new size is reserved on the disk.
    setBytes(file_, oldContent());
    shareWithUnprivileged(dir_->path());
    // Mode 0555 denies writes to the folder, so the unprivileged user cannot create a temporary
    // file there and only the in-place rewrite remains.
    QCOMPARE(::chmod(QFile::encodeName(dir_->path()).constData(), 0555), 0);
    bool fullDiskWritten = true;
    bool written = false;
    QString fullDiskError, error;
    QByteArray afterFullDisk;
    {
        const UnprivilegedScope user;
        {
            const FileSizeLimit full(100);
            fullDiskWritten = writeFileSafely(file_, QByteArray(2150, 'x'), &fullDiskError);
        }
        afterFullDisk = bytesOf(file_);
        written = writeFileSafely(file_, "[Tarnel]\nLeft=2\n", &error);
    }
    // Write permission is restored before any check, so an early return from a failed check still
    // lets QTemporaryDir remove the folder.
    QCOMPARE(::chmod(QFile::encodeName(dir_->path()).constData(), 0777), 0);
    QVERIFY(!fullDiskWritten);
    QVERIFY2(fullDiskError.contains(file_), qPrintable(fullDiskError));
    QCOMPARE(afterFullDisk, oldContent());
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(bytesOf(file_), QByteArray("[Tarnel]\nLeft=2\n"));
    QCOMPARE(entries(dir_->path()), QStringList{QStringLiteral("tarnel.ini")});
}

void SafeFileTest::notRegularFileRefused()
{
    // A directory at the target path, which must be refused and left as it is.
    QVERIFY(QDir().mkdir(file_));
    QString error;
    QVERIFY(!writeFileSafely(file_, "[Tarnel]\n", &error));
    QCOMPARE(error,
             QStringLiteral("Unable to write %1: it is not a regular file. The file was left unchanged.").arg(file_));
    QVERIFY(QFileInfo(file_).isDir());
}

void SafeFileTest::reportFilesOnFullDisk_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("report file") << "qr2";
    QTest::newRow("PDF") << "pdf";
}

void SafeFileTest::reportFilesOnFullDisk()
{
    QFETCH(QString, kind);
    const QString file = dir_->filePath(QStringLiteral("sheet.") + kind);
    setBytes(file, oldContent());
    report::Report r;
    r.title = QStringLiteral("Operation sheet");
    report::RenderedDocument doc;
    // One page of 595 × 842 points, the A4 size.
    doc.pages.append(report::RenderedPage{QSizeF(595, 842), false, {}});
    bool written = true;
    QString error;
    {
        const FileSizeLimit full(100);
        // Both savers are held to the same rule as writeFileSafely: fail, name the file and keep
        // its old content.
        written =
            kind == QLatin1String("qr2") ? report::saveReport(r, file, &error) : report::writePdf(doc, file, &error);
    }
    QVERIFY(!written);
    QVERIFY2(error.contains(file) && error.contains(QLatin1String("left unchanged")), qPrintable(error));
    QCOMPARE(bytesOf(file), oldContent());
    QCOMPARE(entries(dir_->path()), QStringList{QStringLiteral("sheet.") + kind});

    // With room on the disk the same call writes the whole file.
    QVERIFY(kind == QLatin1String("qr2") ? report::saveReport(r, file, &error) : report::writePdf(doc, file, &error));
    // writeReport gives the exact bytes saveReport is expected to have written; a PDF is only
    // checked for its header.
    if (kind == QLatin1String("qr2"))
        QCOMPARE(bytesOf(file), report::writeReport(r));
    else
        QVERIFY(bytesOf(file).startsWith("%PDF"));
}

QTEST_MAIN(SafeFileTest)
#include "tst_safefile.moc"
