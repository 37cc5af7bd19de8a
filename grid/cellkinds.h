#pragma once
#include <QString>

// Fields that hold long text, a picture's file name or a document to open are known
// by their names alone; the grids give their cells special handling.

enum class CellKind { Ordinary, Picture, Hyperlink, Memo };

// The kind of a cell bound to fieldName (upper-cased, then: contains PICTURE, else
// HYPERLINK, else MEMO). The field's declared type plays no part.
CellKind cellKind(const QString &fieldName);

// Chooser filters, in the prompter's "Title|*.a;*.b|..." form.
QString pictureFileFilter();
QString allFilesFilter();

// A hyperlink cell's text split into what the shell opens and the parameters it
// passes on: leading quotes enclose the file, and whatever follows the first
// remaining double quote is the parameters (quote included).
struct HyperlinkParts {
    QString file;
    QString parameters;
    bool operator==(const HyperlinkParts &) const = default;
};
HyperlinkParts splitHyperlink(const QString &text);

// Opens a hyperlink cell's text through the desktop: a program is started with the
// parameters as its arguments, a document opens in its application. The outcome is
// not examined and nothing is reported.
void LaunchHyperlink(const QString &text);
