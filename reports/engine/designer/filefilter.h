#pragma once
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace report::designer {

// File chooser filters are written in the old "Title|*.a;*.b|Other|*.c" form, by the
// report designer and by the program's prompter alike; Qt's dialogs want
// "Title (*.a *.b);;Other (*.c)". A title that already shows its patterns
// ("All files (*.*)|*.*") shows them once; a filter that is only patterns ("*.txt")
// keeps them; a title without patterns at the end is dropped. Inline, so that the
// program's prompter uses this one converter without linking the designer.
inline QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    auto patternList = [](QString patterns) {
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        return patterns.simplified();
    };
    if (parts.size() == 1)
        return patternList(parts.front());
    static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*[*?][^()]*\\)\\s*$"));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString title = parts[i];
        title.remove(shownPatterns);
        title = title.trimmed();
        entries << (title.isEmpty() ? QString() : title + QLatin1Char(' ')) + QLatin1Char('(')
                       + patternList(parts[i + 1]) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

} // namespace report::designer
