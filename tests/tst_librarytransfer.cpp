#include <QtTest>
class LibraryTransferTest : public QObject {
    Q_OBJECT
};
QTEST_MAIN(LibraryTransferTest)
#include "tst_librarytransfer.moc"
