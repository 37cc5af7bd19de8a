#pragma once
#include <QByteArray>
#include <QString>

// The frame every page shares; title is plain text, body HTML.
QString pageFrame(const QString &title, const QString &body);
// The one style sheet and the sheet page's script, served by the program itself:
// a shop floor has no internet.
QByteArray pageStyle();
QByteArray sheetScript();
