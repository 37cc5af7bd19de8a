/*
 * Computes the main window's middle rectangles. computeLayout clamps the splitter between header
 * and bottom limits, then placeAroundSplitter stacks grid, bar and tabs across the client width;
 * the other helpers limit the splitter for a new height or a drag.
 */
#include "app/layout.h"

#include <QtGlobal>

LayoutResult computeLayout(const LayoutInput &in)
{
    LayoutResult out;
    // 30 pixels short of the Oper group's left edge, never negative.
    out.sqlComboWidth = qMax(0, in.operGroupLeft - 30);

    int pos = in.splitterPos;
    if (pos < in.headerBottom + SplitterTopMargin)
        pos = in.headerBottom + SplitterTopMargin;
    // Checked second, so in a window too small for both limits the bottom one wins.
    if (in.lastHeight - in.bottomGroupHeight - SplitterBottomMargin < pos)
        pos = in.lastHeight - in.bottomGroupHeight - SplitterBottomMargin;
    LayoutResult placed = placeAroundSplitter(in, pos);
    placed.sqlComboWidth = out.sqlComboWidth;
    // The current height becomes lastHeight, so the next pass limits against it.
    placed.lastHeight = in.windowHeight;
    return placed;
}

LayoutResult placeAroundSplitter(const LayoutInput &in, int splitterPos)
{
    LayoutResult out;
    out.splitterPos = splitterPos;
    out.sqlComboWidth = qMax(0, in.operGroupLeft - 30);
    out.lastHeight = in.lastHeight;
    // Sizes never go below zero, whatever the limits produced.
    out.grid = QRect(0, in.headerBottom, in.clientWidth, qMax(0, splitterPos - in.headerBottom));
    out.splitter = QRect(0, splitterPos, in.clientWidth, in.splitterHeight);
    const int pagesTop = splitterPos + in.splitterHeight;
    out.pageControl = QRect(0, pagesTop, in.clientWidth, qMax(0, in.bottomGroupTop - pagesTop));
    return out;
}

int splitterPosForNewHeight(int splitterPos, int newHeight, int bottomGroupHeight)
{
    // E.g. newHeight 600 and bottom group 50 give limit 400: a splitter at 450 moves to 400, one
    // at 300 stays.
    const int limit = newHeight - bottomGroupHeight - SplitterBottomMargin;
    return limit < splitterPos ? limit : splitterPos;
}

int clampSplitterDrag(int top, int gridTop, int bottomGroupTop, int splitterHeight, int minPane)
{
    const int highest = gridTop + minPane;
    const int lowest = bottomGroupTop - minPane - splitterHeight;
    // In an area too small for both minimum panes, the top limit is returned.
    if (lowest < highest)
        return highest;
    return qBound(highest, top, lowest);
}
