#include "app/layout.h"

#include <QtTest>

// The main window's layout pass as numbers: header panel bottom 77, bottom group 47
// pixels high, splitter bar 10 pixels, client width 600.
class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void layoutPass_data();
    void layoutPass();
    void newHeight_data();
    void newHeight();
    void splitterDrag_data();
    void splitterDrag();
};

void LayoutTest::layoutPass_data()
{
    QTest::addColumn<int>("splitterPos");
    QTest::addColumn<int>("lastHeight");
    QTest::addColumn<int>("bottomGroupTop");
    QTest::addColumn<int>("expectedPos");
    QTest::addColumn<int>("gridHeight");
    QTest::addColumn<int>("pagesHeight");

    // Upper limit: lastHeight - 47 - 150; lower limit: 77 + 80 = 157.
    QTest::newRow("default RedBar fits") << 200 << 500 << 428 << 200 << 123 << 218;
    QTest::newRow("RedBar 0 goes below the header") << 0 << 500 << 428 << 157 << 80 << 261;
    QTest::newRow("just at the lower limit") << 157 << 500 << 428 << 157 << 80 << 261;
    QTest::newRow("too low for the window") << 400 << 500 << 428 << 303 << 226 << 115;
    QTest::newRow("just at the upper limit") << 303 << 500 << 428 << 303 << 226 << 115;
    QTest::newRow("limits conflict: upper wins") << 200 << 320 << 248 << 123 << 46 << 115;
    QTest::newRow("conflict above the header: sizes stay >= 0") << 200 << 250 << 178 << 53 << 0 << 115;
    QTest::newRow("pages squeezed to nothing") << 200 << 600 << 150 << 200 << 123 << 0;
}

void LayoutTest::layoutPass()
{
    QFETCH(int, splitterPos);
    QFETCH(int, lastHeight);
    QFETCH(int, bottomGroupTop);
    QFETCH(int, expectedPos);
    QFETCH(int, gridHeight);
    QFETCH(int, pagesHeight);

    LayoutInput in;
    in.splitterPos = splitterPos;
    in.lastHeight = lastHeight;
    in.windowHeight = 777;
    in.clientWidth = 600;
    in.headerBottom = 77;
    in.bottomGroupTop = bottomGroupTop;
    in.bottomGroupHeight = 47;
    in.splitterHeight = 10;
    in.operGroupLeft = 268;
    const LayoutResult out = computeLayout(in);

    QCOMPARE(out.splitterPos, expectedPos);
    QCOMPARE(out.grid, QRect(0, 77, 600, gridHeight));
    QCOMPARE(out.splitter, QRect(0, expectedPos, 600, 10));
    QCOMPARE(out.pageControl, QRect(0, expectedPos + 10, 600, pagesHeight));
    QCOMPARE(out.sqlComboWidth, 238);
    QCOMPARE(out.lastHeight, 777);
}

void LayoutTest::newHeight_data()
{
    QTest::addColumn<int>("splitterPos");
    QTest::addColumn<int>("newHeight");
    QTest::addColumn<int>("expected");
    QTest::newRow("room enough") << 200 << 450 << 200;
    QTest::newRow("exactly enough") << 253 << 450 << 253;
    QTest::newRow("lowered") << 300 << 450 << 253;
    QTest::newRow("growing never raises") << 100 << 900 << 100;
}

void LayoutTest::newHeight()
{
    QFETCH(int, splitterPos);
    QFETCH(int, newHeight);
    QFETCH(int, expected);
    QCOMPARE(splitterPosForNewHeight(splitterPos, newHeight, 47), expected);
}

void LayoutTest::splitterDrag_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside") << 200 << 200;
    QTest::newRow("into the grid's last 40 pixels") << 90 << 117;
    QTest::newRow("into the tabs' last 40 pixels") << 380 << 350;
}

void LayoutTest::splitterDrag()
{
    QFETCH(int, top);
    QFETCH(int, expected);
    QCOMPARE(clampSplitterDrag(top, 77, 400, 10), expected);
}

QTEST_APPLESS_MAIN(LayoutTest)
#include "tst_layout.moc"
