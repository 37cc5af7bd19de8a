#pragma once
#include <QRect>

// The main window places its middle controls itself: the operation grid above the
// red splitter bar, the item tabs below it, between the header panel and the bottom
// button group. These are the numbers of one layout pass; all positions are in
// client coordinates of the window body.
struct LayoutInput {
    int splitterPos = 0;  // SplitterPos before the pass
    int lastHeight = 0;   // LastHeight: window height at the previous pass
    int windowHeight = 0; // window height now (becomes LastHeight)
    int clientWidth = 0;
    int headerBottom = 0;   // bottom of the header panel TeThemePanel2
    int bottomGroupTop = 0; // top of the bottom group TeThemeGroupBox1
    int bottomGroupHeight = 0;
    int splitterHeight = 10;
    int operGroupLeft = 0; // left edge of the "Oper" group TeGroupBox2
};

struct LayoutResult {
    int splitterPos = 0;
    int lastHeight = 0;
    int sqlComboWidth = 0;
    QRect grid;        // Grid1
    QRect splitter;    // Splitter1
    QRect pageControl; // MainPageControl
};

// Distance kept between the splitter and the header panel, and between the bottom
// group and the remembered window height.
inline constexpr int SplitterTopMargin = 80;
inline constexpr int SplitterBottomMargin = 150;

LayoutResult computeLayout(const LayoutInput &in);

// Places grid, splitter and tabs around a splitter top as it is, without the limits
// of the layout pass (a splitter drag: the bar keeps its own minimum pane sizes).
LayoutResult placeAroundSplitter(const LayoutInput &in, int splitterPos);

// Before the window takes a new height: the splitter is lowered when it would sit
// too close to the bottom (and the caller lays out at once). Returns the new
// SplitterPos, which equals splitterPos when nothing needs to change.
int splitterPosForNewHeight(int splitterPos, int newHeight, int bottomGroupHeight);

// Where the user may drag the splitter bar: both panes keep at least minPane pixels.
int clampSplitterDrag(int top, int gridTop, int bottomGroupTop, int splitterHeight, int minPane = 40);
