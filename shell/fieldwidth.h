#pragma once
#include <QLineEdit>

// A filter, find or parameter box shows a whole 20-character part number.
inline int partNumberWidth(const QLineEdit *edit)
{
    const QMargins m = edit->textMargins();
    // The frame and the line edit's own inner margins.
    return edit->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('X'))) + m.left() + m.right() + 12;
}

inline void fitPartNumber(QLineEdit *edit)
{
    edit->setMinimumWidth(partNumberWidth(edit));
}
