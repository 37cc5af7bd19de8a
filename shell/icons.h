#pragma once
#include <QIcon>
#include <QString>

// The icon of a command, by its freedesktop name ("document-print"): the desktop's
// icon theme where it has one and the window background is light; otherwise the
// bundled symbolic drawing (shell/icons, from Adwaita: CC-BY-SA-3.0 or LGPL-3),
// painted in the palette's text colour so that it shows on a dark palette too.
// Chosen each time it is painted: a theme change applies at once.
QIcon commandIcon(const QString &name);
