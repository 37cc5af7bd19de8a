/*
 * Tests the window-geometry arithmetic as pure functions, with no QApplication
 * (QTEST_APPLESS_MAIN): the main window's layout pass, the splitter position after a height
 * change, splitter drag limits, and where the main window is placed from stored geometry. Each
 * slot reads a data table and compares the result field by field, so every row is a worked example
 * of the rules.
 */
#include "app/layout.h"
#include "app/windowgeometry.h"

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
    void windowPlacement_data();
    void windowPlacement();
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
    // 400 is clamped to the upper limit 303. The grid is then 303-77=226 high and the pages
    // 428-313=115 high.
    QTest::newRow("too low for the window") << 400 << 500 << 428 << 303 << 226 << 115;
    QTest::newRow("just at the upper limit") << 303 << 500 << 428 << 303 << 226 << 115;
    // With lastHeight 320 the upper limit is 320-197=123, below the lower limit 157. The upper
    // limit wins, giving a grid 46 high and pages 248-133=115 high.
    QTest::newRow("limits conflict: upper wins") << 200 << 320 << 248 << 123 << 46 << 115;
    // Here the upper limit is 250-197=53, above the header. The grid's height 53-77 would be
    // negative and is held at 0.
    QTest::newRow("conflict above the header: sizes stay >= 0") << 200 << 250 << 178 << 53 << 0 << 115;
    // The bottom group starts at 150, above the splitter's end at 210. The pages' height 150-210
    // is held at 0, and the splitter is not moved.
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
    // windowHeight differs from lastHeight on purpose: the pass hands back the current height as
    // lastHeight for the next pass (checked below).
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
    // The width inputs are the same in every row, so the combo box width is the same constant
    // throughout.
    QCOMPARE(out.sqlComboWidth, 238);
    QCOMPARE(out.lastHeight, 777);
}

void LayoutTest::newHeight_data()
{
    QTest::addColumn<int>("splitterPos");
    QTest::addColumn<int>("newHeight");
    QTest::addColumn<int>("expected");
    // The limit is newHeight-47-150: 450 gives 253. A position at or above it stays where it is,
    // and a lower one is raised to 253.
    QTest::newRow("room enough") << 200 << 450 << 200;
    QTest::newRow("exactly enough") << 253 << 450 << 253;
    QTest::newRow("lowered") << 300 << 450 << 253;
    // A taller window leaves the splitter where it was, even where there would be room to move it.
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
    // The drag limits here are 77+40=117 at the top and 400-40-10=350 at the bottom; a position
    // between them is kept.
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

// Stored width -1: the configuration holds no size (first start). Designed size
// 650 x 500, minimum 400 x 380.
void LayoutTest::windowPlacement_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("expectMaximized");

    const QRect wide(0, 0, 1600, 970);
    // The window is centred at ((1600-1280)/2, (970-800)/2) = (160, 85).
    QTest::newRow("first start: centred, room for list and items")
        << -1 << 0 << QPoint() << false << wide << QRect(160, 85, 1280, 800) << false;
    QTest::newRow("first start on a small screen: filled")
        << -1 << 0 << QPoint() << false << QRect(0, 0, 1024, 740) << QRect(0, 0, 1024, 740) << false;
    // Centred on a screen that starts at x=1600: 1600+(1920-1536)/2=1792 and (1050-840)/2=105.
    QTest::newRow("first start on the second screen")
        << -1 << 0 << QPoint() << false << QRect(1600, 0, 1920, 1050) << QRect(1792, 105, 1536, 840) << false;
    QTest::newRow("saved size that fits")
        << 900 << 600 << QPoint(30, 40) << false << wide << QRect(30, 40, 900, 600) << false;
    // 3200 x 2000 pixels at 2x scaling: 1600 x 1000 logical, less a panel.
    QTest::newRow("2x scaling: saved 1600 x 981 stays on the screen")
        << 1600 << 981 << QPoint(0, 0) << false << QRect(0, 0, 1600, 964) << QRect(0, 0, 1600, 964) << false;
    QTest::newRow("saved on a larger screen: clamped")
        << 3200 << 1962 << QPoint(100, 50) << false << wide << wide << false;
    // The right edge 1400+800 passes 1600, so x becomes 800; the bottom edge 900+600 passes 970,
    // so y becomes 370.
    QTest::newRow("partly off the screen: pulled back")
        << 800 << 600 << QPoint(1400, 900) << false << wide << QRect(800, 370, 800, 600) << false;
    QTest::newRow("off to the left and above")
        << 800 << 600 << QPoint(-500, -90) << false << wide << QRect(0, 0, 800, 600) << false;
    QTest::newRow("smaller than the minimum: raised")
        << 200 << 150 << QPoint(10, 10) << false << wide << QRect(10, 10, 400, 380) << false;
    // The stored position is dropped as well: the window is placed at (0, 0).
    QTest::newRow("width 100 or less: designed width, height alone")
        << 100 << 700 << QPoint(300, 300) << false << wide << QRect(0, 0, 650, 700) << false;
    QTest::newRow("maximised: remembered, normal size kept")
        << 1000 << 700 << QPoint(50, 60) << true << wide << QRect(50, 60, 1000, 700) << true;
    // The normal size is clamped to the screen even while the window stays maximised.
    QTest::newRow("maximised with an oversized normal size")
        << 5000 << 3000 << QPoint(0, 0) << true << wide << wide << true;
}

void LayoutTest::windowPlacement()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QPoint, at);
    QFETCH(bool, maximized);
    QFETCH(QRect, screen);
    QFETCH(QRect, expected);
    QFETCH(bool, expectMaximized);

    // A negative width in the table stands for a stored width that is absent.
    StoredGeometry stored{at.x(), at.y(), width < 0 ? std::nullopt : std::optional<int>(width), height, maximized};
    const WindowPlacement placed = placeMainWindow(stored, screen, QSize(650, 500), QSize(400, 380));
    QCOMPARE(placed.rect, expected);
    QCOMPARE(placed.maximized, expectMaximized);
    // Whatever the input, the placed rectangle lies wholly on the given screen.
    QVERIFY(screen.contains(placed.rect));
}

QTEST_APPLESS_MAIN(LayoutTest)
#include "tst_layout.moc"
