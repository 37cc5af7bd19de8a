// Report files come from anywhere (a colleague, a download, an old installation):
// what they carry may read the workspace but never change it, and nothing a report
// prints from the database may steer the commands the program starts. A write that
// crosses the file size limit fails like a full disk instead of ending the program.
#include "app/startup.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/verodantypes.h"
#include "reports/reportrun.h"

#include "tests/programfixture.h"
#include "tests/testworkspace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <sys/resource.h>
#include <sys/stat.h>

namespace TW = TestWorkspace;

namespace {

QByteArray queryReport(const QString &sql)
{
    QString escaped = sql.toHtmlEscaped();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report format=\"verodan-report\" version=\"1\">\n"
           "<page paper=\"Letter\"/>\n<query name=\"Evil\">"
           + escaped.toUtf8()
           + "</query>\n<detail source=\"Evil\" height=\"7\"><field x=\"0\" y=\"0\" width=\"60\" height=\"6\" "
             "field=\"Evil.P_ID\"/></detail>\n</report>\n";
}

// A report whose title calls VAR('PDF,...') over the part number.
const QByteArray PdfReport = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report format=\"verodan-report\" "
                             "version=\"1\">\n<page paper=\"Letter\"/>\n<title height=\"12\"><expression x=\"0\" "
                             "y=\"0\" width=\"80\" height=\"6\" expr=\"'Drawing ' + "
                             "VAR('PDF,OPERATIONS,P_PART_NUMBER')\"/></title>\n</report>\n";

QVariant planScalar(const QString &home, const QString &sql)
{
    SqlConnection c;
    c.open(home + QStringLiteral("Verodan.mdb"));
    return c.scalar(sql);
}

qint64 operationCount(const QString &home)
{
    return planScalar(home, QStringLiteral("select count(*) from programs")).toLongLong();
}

QProcessEnvironment batchEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VERODAN_HOME"), home);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

} // namespace

class ReportSafetyTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reportQueriesOnlyRead_data();
    void reportQueriesOnlyRead();
    void batchPrintCannotWrite();
    void pdfCommandGetsOnlyFiles_data();
    void pdfCommandGetsOnlyFiles();
    void pdfBatchSendsNothingToThePrinter();
    void fileSizeLimitIsAFailedWrite();

private:
    void start();
    void writeFile(const QString &name, const QByteArray &content);

    std::unique_ptr<TestProgram> program_;
    QList<report::RenderedDocument> printed_;
    ReportPrintSink before_;
    QString oldCurrent_;
};

void ReportSafetyTest::init()
{
    program_ = std::make_unique<TestProgram>();
    QVERIFY(program_->isValid());
    printed_.clear();
    oldCurrent_ = QDir::currentPath();
    QDir::setCurrent(program_->home());
    before_ = setReportPrintSink([this](report::RenderedDocument &&doc) { printed_ << std::move(doc); });
}

void ReportSafetyTest::cleanup()
{
    setReportPrintSink(before_);
    QDir::setCurrent(oldCurrent_);
    program_.reset();
}

void ReportSafetyTest::start()
{
    TW::create(program_->home(), TW::All);
    TW::addOperations(program_->home() + QStringLiteral("Verodan.mdb"), 3, 2);
    QVERIFY(runStartup());
}

void ReportSafetyTest::writeFile(const QString &name, const QByteArray &content)
{
    QFile f(program_->home() + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void ReportSafetyTest::reportQueriesOnlyRead_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("refused");

    QTest::newRow("select") << "select P_ID from programs order by P_ID" << false;
    QTest::newRow("delete returning") << "delete from programs returning P_ID" << true;
    QTest::newRow("update returning") << "update programs set P_PART_NUMBER = 'X' returning P_ID" << true;
    QTest::newRow("insert returning") << "insert into programs (P_PART_NUMBER) values ('X') returning P_ID" << true;
    QTest::newRow("second statement") << "select P_ID from programs; delete from programs" << true;
    QTest::newRow("with delete") << "with k as (select 1) delete from programs returning P_ID" << true;
    QTest::newRow("old dialect select") << "select top 2 P_ID from programs where T_MACHINE like '*' or T_MACHINE is null" << false;
}

// The report's own query is refused before it runs when it would change anything;
// the error names the report file and the query, and the rows stay.
void ReportSafetyTest::reportQueriesOnlyRead()
{
    QFETCH(QString, sql);
    QFETCH(bool, refused);
    start();
    writeFile(QStringLiteral("q.qr2"), queryReport(sql));
    const qint64 before = operationCount(program_->home());
    QCOMPARE(before, 3);

    PrintReportByName(QStringLiteral("q.qr2"));
    QCOMPARE(operationCount(program_->home()), before);
    QCOMPARE(planScalar(program_->home(), QStringLiteral("select count(*) from programs where P_PART_NUMBER = 'X'"))
                 .toInt(),
             0);
    QCOMPARE(printed_.size(), 1);
    const QStringList errors = printed_[0].errors;
    if (!refused) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        return;
    }
    const QStringList refusal = errors.filter(QStringLiteral("may only read"));
    QCOMPARE(refusal.size(), 1);
    QVERIFY2(refusal[0].startsWith(QStringLiteral("q.qr2")) && refusal[0].contains(QStringLiteral("Evil")),
             qPrintable(refusal[0]));
}

// The same file printed by a batch run of the program changes nothing either.
void ReportSafetyTest::batchPrintCannotWrite()
{
    TW::create(program_->home(), TW::All);
    TW::addOperations(program_->home() + QStringLiteral("Verodan.mdb"), 3, 2);
    writeFile(QStringLiteral("q.qr2"), queryReport(QStringLiteral("delete from programs returning P_ID")));
    QProcess run;
    run.setProcessEnvironment(batchEnvironment(program_->home()));
    run.setWorkingDirectory(program_->home());
    run.start(QStringLiteral(VERODAN_EXECUTABLE), {QStringLiteral("--print"), QStringLiteral("q.qr2"),
                                                    QStringLiteral("--pdf"), program_->home() + QStringLiteral("o.pdf")});
    QVERIFY(run.waitForFinished(-1));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(operationCount(program_->home()), 3);
}

void ReportSafetyTest::pdfCommandGetsOnlyFiles_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("kind"); // file, fifo, folder, missing
    QTest::addColumn<bool>("launched");

    QTest::newRow("option-like name") << "-o evil" << "file" << true;
    QTest::newRow("relative name") << "drawing.pdf" << "file" << true;
    QTest::newRow("fifo") << "pipe.pdf" << "fifo" << false;
    QTest::newRow("folder") << "sub" << "folder" << false;
    QTest::newRow("missing") << "-P lab" << "missing" << false;
}

// A value from the database reaches the print command only as the absolute path of
// a regular file, so it can never be taken for one of the command's options.
void ReportSafetyTest::pdfCommandGetsOnlyFiles()
{
    QFETCH(QString, value);
    QFETCH(QString, kind);
    QFETCH(bool, launched);
    start();
    const QString path = program_->home() + value;
    if (kind == QLatin1String("file"))
        writeFile(value, "%PDF-1.4\n");
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    DataModule1->ProgQuery.edit();
    DataModule1->ProgQuery.setValue(QStringLiteral("P_PART_NUMBER"), value);
    DataModule1->ProgQuery.post();

    Flags::PrintingReport = true;
    const QString result = QRExprHandler1CalcVar(QStringLiteral("PDF,OPERATIONS,P_PART_NUMBER"));
    Flags::PrintingReport = false;
    QCOMPARE(result, launched ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    QCOMPARE(program_->launched.size(), launched ? 1 : 0);
    if (launched) {
        const QStringList args = program_->launched[0].arguments;
        QCOMPARE(args, QStringList{QFileInfo(path).absoluteFilePath()});
        QVERIFY(args.last().startsWith(QLatin1Char('/')));
    }
}

// A batch run that writes a PDF file starts no print command, whatever the reports
// call for.
void ReportSafetyTest::pdfBatchSendsNothingToThePrinter()
{
    TW::create(program_->home(), TW::All);
    TW::addOperations(program_->home() + QStringLiteral("Verodan.mdb"), 2, 1);
    writeFile(QStringLiteral("drawing.pdf"), "%PDF-1.4\n");
    TW::exec(program_->home() + QStringLiteral("Verodan.mdb"),
             QStringLiteral("UPDATE programs SET P_PART_NUMBER = '%1';")
                 .arg(program_->home() + QStringLiteral("drawing.pdf")));
    writeFile(QStringLiteral("pdf.qr2"), PdfReport);
    const QString log = program_->home() + QStringLiteral("printed.log");
    const QString script = program_->home() + QStringLiteral("record.sh");
    writeFile(QStringLiteral("record.sh"), "#!/bin/sh\necho \"$@\" >> '" + log.toUtf8() + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TW::writeIni(program_->home(), QStringLiteral("[Tarnel]\nPdfPrintCommand=%1\n").arg(script));

    QProcess run;
    run.setProcessEnvironment(batchEnvironment(program_->home()));
    run.setWorkingDirectory(program_->home());
    run.start(QStringLiteral(VERODAN_EXECUTABLE), {QStringLiteral("--print"), QStringLiteral("pdf.qr2"),
                                                    QStringLiteral("--pdf"), program_->home() + QStringLiteral("o.pdf")});
    QVERIFY(run.waitForFinished(-1));
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
    QVERIFY(QFileInfo::exists(program_->home() + QStringLiteral("o.pdf")));
    // The command is started detached: give a wrongly started one time to write.
    QTest::qWait(500);
    QVERIFY(!QFileInfo::exists(log));
}

// Past the process's file size limit a write fails with a message, as on a full disk;
// the old files stay as they were and the program ends normally.
void ReportSafetyTest::fileSizeLimitIsAFailedWrite()
{
    const QString home = program_->home();
    TW::create(home, TW::All);
    TW::addOperations(home + QStringLiteral("Verodan.mdb"), 3, 2);
    // Some 1,600 pages: a file far larger than the databases, which may still grow
    // their journals below the limit.
    writeFile(QStringLiteral("big.qr2"),
              queryReport(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                         "where i < 60000) select i as P_ID from n")));
    const QString pdf = home + QStringLiteral("o.pdf");
    writeFile(QStringLiteral("o.pdf"), "old");
    qint64 largest = 0;
    for (const QFileInfo &f : QDir(home).entryInfoList({QStringLiteral("*.mdb")}, QDir::Files))
        largest = qMax(largest, f.size());
    const rlim_t limit = rlim_t(largest + 512 * 1024);

    QProcess run;
    run.setProcessEnvironment(batchEnvironment(home));
    run.setWorkingDirectory(home);
    run.setChildProcessModifier([limit] {
        const rlimit size{limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
    });
    run.start(QStringLiteral(VERODAN_EXECUTABLE),
              {QStringLiteral("--print"), QStringLiteral("big.qr2"), QStringLiteral("--operations"),
               QStringLiteral("P_PART_NUMBER=PN-0001"), QStringLiteral("--pdf"), pdf});
    QVERIFY(run.waitForFinished(-1));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
    QVERIFY2(err.contains(QStringLiteral("o.pdf")), qPrintable(err));
    QFile old(pdf);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    QCOMPARE(operationCount(home), 3);
}

QTEST_MAIN(ReportSafetyTest)
#include "tst_reportsafety.moc"
